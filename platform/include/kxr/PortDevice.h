#pragma once

#include <string>

namespace kxr {

// What the system knows of the device behind a serial port, in UTF-8. On Linux from sysfs (what
// Qt Serial Port reads too); on Windows from SetupAPI.
struct PortDevice {
    std::string node;        // the device node (/dev/ttyACM0); empty where the COM name is it
    std::string description; // maker and product (Linux), the friendly name (Windows)
    std::string vendorId;    // USB vendor and product, four hex digits in lower case; empty
    std::string productId;   // for a device that is not on USB
    std::string serialNumber;
    std::string hardwareId; // Windows: the first hardware id ("USB\VID_1234&PID_ABCD&REV_0100")

    bool Usb() const { return !vendorId.empty(); }
};

// What the system knows of `device`, the device that opening COM `number` opens.
PortDevice DescribePort(int number, const std::string& device);

// The device in one line: "/dev/ttyACM0, KXR keyboard (1234:abcd, serial 0042)", or as much of
// it as is known ("/dev/pts/3").
std::string DeviceText(const PortDevice& device);

// "COM3: /dev/ttyACM0, KXR keyboard (1234:abcd, serial 0042)": the port and what the system
// knows of `device`, the device that opening it opens; "COM3" alone when it knows nothing.
std::string PortText(int number, const std::string& device);

// "1234:abcd"; empty for a device that is not on USB.
std::string UsbIds(const PortDevice& device);

} // namespace kxr
