/*
 * Builds a port's name from its number, so 3 gives "COM3".
 */
#include <kxr/ComDevicePath.h>

namespace kxr {

std::string ComName(int number) {
    return "COM" + std::to_string(number);
}

} // namespace kxr
