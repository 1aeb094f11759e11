#include "DeviceUse_linux.h"

#include "Paths_linux.h"
#include "ProcessList_linux.h"

#include <kxr/PortHolder.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kxr {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

using os::AllDigits;

// The index of the pseudo-terminal whose master side descriptor `fd` of `pid` is, or -1.
int MasterIndex(const std::string& pid, const char* fd) {
    std::ifstream info(os::SystemPath("/proc/" + pid + "/fdinfo/" + fd));
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("tty-index:", 0) == 0)
            return std::atoi(line.c_str() + 10);
    }
    return -1;
}

// Whether process `pid` uses the file `target`: holds it open, and, for the slave side of a
// pseudo-terminal, is not the program at its other end (which keeps the slave open only so that
// the line stays up between users, as the keyboard emulator does). `masters` is the device
// number of the pseudo-terminal multiplexer, whose descriptors are the master sides.
bool ProcessUses(const std::string& pid, const struct stat& target, int ptyIndex, dev_t masters) {
    const std::string fds = os::SystemPath("/proc/" + pid + "/fd");
    DIR* dir = ::opendir(fds.c_str());
    if (!dir)
        return false; // gone, or not ours to look at
    bool holds = false;
    std::vector<std::string> masterFds; // asked for their line only if the process holds target
    while (dirent* entry = ::readdir(dir)) {
        if (!AllDigits(entry->d_name))
            continue;
        struct stat st {};
        // stat follows the descriptor's link to the open file itself.
        if (::stat((fds + "/" + entry->d_name).c_str(), &st) != 0)
            continue;
        if (SameFile(st, target))
            holds = true;
        else if (ptyIndex >= 0 && S_ISCHR(st.st_mode) && st.st_rdev == masters)
            masterFds.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (!holds)
        return false;
    for (const std::string& fd : masterFds) {
        if (MasterIndex(pid, fd.c_str()) == ptyIndex)
            return false;
    }
    return true;
}

// The index N of /dev/pts/N, or -1 for a device that is no pseudo-terminal's slave side.
int PtyIndex(const std::string& device) {
    const std::string path = os::Canonical(device);
    const std::string_view prefix = "/dev/pts/";
    if (path.compare(0, prefix.size(), prefix) != 0 ||
        !AllDigits(std::string_view(path).substr(prefix.size())))
        return -1;
    return std::atoi(path.c_str() + prefix.size());
}

} // namespace

std::optional<PortHolder> HolderOf(const std::string& device) {
    struct stat target {};
    // A fixture's device may be a plain file; the machine's are character devices.
    if (::stat(os::SystemPath(device).c_str(), &target) != 0 || S_ISDIR(target.st_mode))
        return std::nullopt;
    const int ptyIndex = PtyIndex(device);
    struct stat multiplexer {};
    const dev_t masters =
        ::stat(os::SystemPath("/dev/ptmx").c_str(), &multiplexer) == 0 ? multiplexer.st_rdev : 0;
    const int self = ::getpid();
    for (const int pid : ProcessIds()) {
        if (pid != self && ProcessUses(std::to_string(pid), target, ptyIndex, masters))
            return PortHolder{pid, ProcessName(pid)};
    }
    return std::nullopt;
}

bool MayOpen(const std::string& device) {
    // Only a refusal counts here; a device that is not there is the open's to report.
    return ::access(os::SystemPath(device).c_str(), R_OK | W_OK) == 0 ||
           (errno != EACCES && errno != EPERM);
}

} // namespace kxr
