#include "GroupAccess_linux.h"
#include "Paths_linux.h"
#include "PortMap_linux.h"

#include <kxr/ComDevicePath.h>

#include <sys/stat.h>

namespace kxr {

// The map the port list came from, so that a port is opened as it was listed.
std::optional<std::string> ComDevicePath(int number) {
    return PortMap::Listed().DeviceFor(number);
}

std::string AccessHint(const std::string& device) {
    const GroupAccess::Facts facts = GroupAccess::Read(device);
    return GroupAccess::Fix(device, facts, GroupAccess::Judge(facts));
}

std::string AccessState(const std::string& device) {
    struct stat st {};
    if (::stat(os::SystemPath(device).c_str(), &st) != 0)
        return {};
    // chmod, chown and a change of the access list (an extended attribute) all set the change
    // time; the node's number tells a new node at the same path.
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " +
           std::to_string(st.st_uid) + " " + std::to_string(st.st_gid) + " " +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

} // namespace kxr
