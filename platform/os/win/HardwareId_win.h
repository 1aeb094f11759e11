#pragma once

#include <string>
#include <string_view>

namespace kxr {

// The USB vendor and product in a Windows hardware or instance id: "USB\VID_1234&PID_ABCD&REV_0100"
// (and the "+" that FTDI's bus driver puts between them) gives "1234" and "abcd", in lower case.
// Both empty for an id that names no USB device ("ACPI\PNP0501").
struct HardwareId {
    std::string vendorId;
    std::string productId;

    static HardwareId Parse(std::string_view id);
};

} // namespace kxr
