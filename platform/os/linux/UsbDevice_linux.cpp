#include "UsbDevice_linux.h"

#include "Paths_linux.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>

namespace kxr {

namespace {

// The first line of a sysfs attribute, without the line end; empty when there is none. The
// strings come from the device itself: a control character in one could act on the terminal
// that shows it, so each becomes "?".
std::string Attribute(const std::string& dir, const char* name) {
    std::ifstream file(dir + "/" + name);
    std::string value;
    std::getline(file, value);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r'))
        value.pop_back();
    for (char& c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return value;
}

bool IsUsbDevice(const std::string& dir) {
    struct stat st {};
    return ::stat((dir + "/idVendor").c_str(), &st) == 0;
}

UsbDevice Read(const std::string& dir) {
    UsbDevice device;
    device.name = dir.substr(dir.find_last_of('/') + 1);
    device.vendorId = Attribute(dir, "idVendor");
    device.productId = Attribute(dir, "idProduct");
    device.manufacturer = Attribute(dir, "manufacturer");
    device.product = Attribute(dir, "product");
    device.serialNumber = Attribute(dir, "serial");
    return device;
}

} // namespace

std::optional<UsbDevice> UsbDeviceOf(const std::string& node) {
    const std::string name = node.substr(node.find_last_of('/') + 1);
    if (name.empty())
        return std::nullopt;
    // The tty's device is the USB interface (cdc_acm) or a port below it (usb-serial): the
    // USB device is the nearest folder above that has a vendor.
    std::string dir = os::Canonical(os::SystemPath("/sys/class/tty/" + name + "/device"));
    const std::string devices = os::Canonical(os::SystemPath("/sys/devices"));
    while (dir.size() > devices.size() && dir.compare(0, devices.size(), devices) == 0) {
        if (IsUsbDevice(dir))
            return Read(dir);
        dir.erase(dir.find_last_of('/'));
    }
    return std::nullopt;
}

std::vector<UsbDevice> UsbDevicesPresent() {
    std::vector<UsbDevice> present;
    const std::string bus = os::SystemPath("/sys/bus/usb/devices");
    DIR* dir = ::opendir(bus.c_str());
    if (!dir)
        return present;
    while (dirent* entry = ::readdir(dir)) {
        const std::string path = bus + "/" + entry->d_name;
        // Interfaces (1-1:1.0) are listed beside the devices; they have no vendor of their own.
        if (entry->d_name[0] != '.' && IsUsbDevice(path))
            present.push_back(Read(path));
    }
    ::closedir(dir);
    std::sort(present.begin(), present.end(),
              [](const UsbDevice& a, const UsbDevice& b) { return a.name < b.name; });
    return present;
}

} // namespace kxr
