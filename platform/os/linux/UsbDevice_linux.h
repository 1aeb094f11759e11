#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kxr {

// A USB device as sysfs describes it (read through SystemPath).
struct UsbDevice {
    std::string name; // the device's name on the bus ("1-1.3")
    std::string vendorId;
    std::string productId; // four hex digits in lower case, as sysfs gives them
    std::string manufacturer;
    std::string product;
    std::string serialNumber;

    // "1234:abcd".
    std::string Ids() const { return vendorId + ":" + productId; }
};

// The USB device that serial device `node` (/dev/ttyACM0) belongs to; none for a device that is
// not on USB (/dev/ttyS0, a pseudo-terminal) or that sysfs does not know.
std::optional<UsbDevice> UsbDeviceOf(const std::string& node);

// Every USB device on the buses now, serial or not, in the order of their names.
std::vector<UsbDevice> UsbDevicesPresent();

} // namespace kxr
