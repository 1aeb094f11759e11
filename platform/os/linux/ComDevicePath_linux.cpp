#include "PortMap_linux.h"

#include <kxr/ComDevicePath.h>

namespace kxr {

// The same map the Linux registry lists, read afresh, so a port is opened as it was listed.
std::optional<std::string> ComDevicePath(int number) {
    return PortMap::Current().DeviceFor(number);
}

} // namespace kxr
