#include <kxr/ComDevicePath.h>

namespace kxr {

// Ports above COM9 exist only in the device namespace on the NT family, so they need the
// "\\.\" form. A 64-bit program runs on the NT family only, so the version is not asked.
std::optional<std::string> ComDevicePath(int number) {
    const std::string name = ComName(number);
    if (number > 9)
        return "\\\\.\\" + name;
    return name;
}

std::string AccessHint(const std::string&) {
    return {}; // access to a COM port is not a matter of groups on Windows
}

std::string AccessState(const std::string&) {
    return {}; // nor of rights that change after the port appeared
}

} // namespace kxr
