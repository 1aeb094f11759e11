/*
 * Describes a port and its device in words. PortText puts the port's name before DeviceText, which
 * takes a USB device's ids from UsbIds; parts that are not known are left out together with their
 * separators.
 */
#include <kxr/ComDevicePath.h>
#include <kxr/PortDevice.h>

namespace kxr {

std::string UsbIds(const PortDevice& device) {
    return device.Usb() ? device.vendorId + ":" + device.productId : std::string();
}

// Node "/dev/ttyUSB0", description "Adapter", ids "1234:5678" and serial number "A1" give
// "/dev/ttyUSB0, Adapter (1234:5678, serial A1)".
std::string DeviceText(const PortDevice& device) {
    // What tells devices apart goes in brackets: the same product may be plugged in twice.
    std::string ids = device.Usb() ? UsbIds(device) : device.hardwareId;
    if (device.Usb() && !device.serialNumber.empty())
        ids += ", serial " + device.serialNumber;
    std::string text = device.node;
    if (!device.description.empty())
        text += (text.empty() ? "" : ", ") + device.description;
    if (!ids.empty())
        text += (text.empty() ? "(" : " (") + ids + ")";
    return text;
}

// When there is nothing to say about the device, the port's name stands alone, without a colon.
std::string PortText(int number, const std::string& device) {
    const std::string port = ComName(number);
    const std::string text =
        device.empty() ? std::string() : DeviceText(DescribePort(number, device));
    return text.empty() ? port : port + ": " + text;
}

} // namespace kxr
