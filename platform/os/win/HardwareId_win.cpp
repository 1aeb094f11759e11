/*
 * Finds the USB vendor, product and serial number in Windows device id strings by text search
 * alone, asking the system nothing.
 */
#include "HardwareId_win.h"

namespace kxr {

namespace {

// The four hex digits after `key` in `id` (case ignored), in lower case; empty when there are
// none there.
std::string FourHexAfter(std::string_view id, std::string_view key) {
    std::string upper(id);
    for (char& c : upper)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const std::size_t at = upper.find(key);
    // An id cut short, such as "VID_04", gives nothing rather than fewer than four digits.
    if (at == std::string::npos || at + key.size() + 4 > upper.size())
        return {};
    std::string digits;
    for (const char c : upper.substr(at + key.size(), 4)) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c >= 'A' && c <= 'F')
            digits += static_cast<char>(c - 'A' + 'a');
        else
            return {};
    }
    return digits;
}

} // namespace

HardwareId HardwareId::Parse(std::string_view id) {
    HardwareId parsed{FourHexAfter(id, "VID_"), FourHexAfter(id, "PID_")};
    // Half a pair counts as none, so a caller finds both fields filled or both empty.
    if (parsed.vendorId.empty() || parsed.productId.empty())
        return {};
    return parsed;
}

std::string HardwareId::SerialNumberOf(std::string_view instanceId) {
    const std::size_t first = instanceId.find('\\');
    const std::size_t last = instanceId.rfind('\\');
    if (first == std::string_view::npos || last == first)
        return {};
    const std::string_view device = instanceId.substr(first + 1, last - first - 1);
    const std::string_view instance = instanceId.substr(last + 1);
    // FTDI: VID_0403+PID_6001+<serial><port letter>.
    const std::size_t plus = device.rfind('+');
    // Only a second "+" sets off a serial: in "VID_0403+PID_6001" the one "+" precedes the
    // product, so the instance part is looked at instead.
    if (plus != std::string_view::npos && device.find('+') != plus) {
        const std::string_view serial = device.substr(plus + 1);
        // A lone character would be just the port's letter, so it gives no serial.
        return serial.size() > 1 ? std::string(serial.substr(0, serial.size() - 1)) : std::string();
    }
    if (instance.empty() || instance.find('&') != std::string_view::npos)
        return {};
    return std::string(instance);
}

} // namespace kxr
