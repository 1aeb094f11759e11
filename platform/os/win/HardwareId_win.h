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

    // The serial number in a device's instance id, where Windows keeps it: the last part of a USB
    // device's id ("USB\VID_1234&PID_ABCD\0042" gives "0042"; a device without one gets a
    // made-up part with "&" in it, "USB\VID_1234&PID_ABCD\5&2C1A3B&0&1", which gives none), and
    // for FTDI's bus driver the part after the product, less the port's letter
    // ("FTDIBUS\VID_0403+PID_6001+A50285BIA\0000" gives "A50285BI"). Empty when there is none.
    static std::string SerialNumberOf(std::string_view instanceId);
};

} // namespace kxr
