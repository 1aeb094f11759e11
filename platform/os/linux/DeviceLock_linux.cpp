#include "DeviceLock_linux.h"

#include "Paths_linux.h"
#include "ProcessList_linux.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kxr {

bool LockDevice(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    return errno != EWOULDBLOCK;
}

std::optional<PortHolder> LockHolderOf(const std::string& device) {
    struct stat st {};
    if (::stat(os::SystemPath(device).c_str(), &st) != 0)
        return std::nullopt;
    // A lock names its file by the device of its file system and its inode:
    // "1: FLOCK  ADVISORY  WRITE 4711 00:19:3 0 EOF" (the numbers in hex, the inode decimal).
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    std::ifstream locks(os::SystemPath("/proc/locks"));
    std::string line;
    const int self = ::getpid();
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, id;
        // A lock that others wait for is listed with "->" before its fields.
        fields >> number >> kind;
        if (kind == "->")
            fields >> kind;
        fields >> mode >> access >> pid >> id;
        if (kind != "FLOCK" || id != file)
            continue;
        const int holder = std::atoi(pid.c_str());
        if (holder <= 0 || holder == self)
            continue;
        return PortHolder{holder, ProcessName(holder)};
    }
    return std::nullopt;
}

} // namespace kxr
