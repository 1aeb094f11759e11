#include "DeviceUse_linux.h"
#include "PortMap_linux.h"

#include <kxr/ComDevicePath.h>

namespace kxr {

// The map the port list came from, so that a port is opened as it was listed.
std::optional<std::string> ComDevicePath(int number) {
    return PortMap::Listed().DeviceFor(number);
}

std::string AccessHint(const std::string& device) {
    const std::string group = OwningGroup(device);
    if (group.empty())
        return {};
    // Serial devices belong to a group (dialout on Debian, uucp elsewhere) whose members may
    // use them; a new membership counts from the next login.
    return "join the group " + group + " that owns " + device + " (sudo usermod -a -G " + group +
           " $USER) and log in again";
}

} // namespace kxr
