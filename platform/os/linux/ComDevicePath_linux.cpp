#include "GroupAccess_linux.h"
#include "PortMap_linux.h"

#include <kxr/ComDevicePath.h>

namespace kxr {

// The map the port list came from, so that a port is opened as it was listed.
std::optional<std::string> ComDevicePath(int number) {
    return PortMap::Listed().DeviceFor(number);
}

std::string AccessHint(const std::string& device) {
    const GroupAccess::Facts facts = GroupAccess::Read(device);
    return GroupAccess::Fix(device, facts, GroupAccess::Judge(facts));
}

} // namespace kxr
