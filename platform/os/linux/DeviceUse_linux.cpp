#include "DeviceUse_linux.h"

#include "Paths_linux.h"
#include "ProcessList_linux.h"

#include <kxr/PortHolder.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kxr {

namespace {

// What an open file is, as far as telling files apart goes.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    dev_t rdev = 0;

    bool Is(const struct stat& st) const {
        return dev == st.st_dev && ino == st.st_ino && rdev == st.st_rdev;
    }
};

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

// The files one process holds open: what each descriptor leads to, and which descriptors are
// master sides of pseudo-terminals (`masters` is the multiplexer's device number).
struct ProcessFiles {
    int pid = 0;
    std::vector<FileId> files;
    std::vector<std::string> masterFds;
};

ProcessFiles FilesOf(int pid, dev_t masters) {
    ProcessFiles process;
    process.pid = pid;
    const std::string fds = os::SystemPath("/proc/" + std::to_string(pid) + "/fd");
    DIR* dir = ::opendir(fds.c_str());
    if (!dir)
        return process; // gone, or not ours to look at
    while (dirent* entry = ::readdir(dir)) {
        if (!AllDigits(entry->d_name))
            continue;
        struct stat st {};
        // stat follows the descriptor's link to the open file itself.
        if (::stat((fds + "/" + entry->d_name).c_str(), &st) != 0)
            continue;
        process.files.push_back({st.st_dev, st.st_ino, st.st_rdev});
        if (S_ISCHR(st.st_mode) && st.st_rdev == masters)
            process.masterFds.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return process;
}

// Whether `process` uses the file `target`: holds it open, and, for the slave side of a
// pseudo-terminal, is not the program at its other end (which keeps the slave open only so that
// the line stays up between users, as the keyboard emulator does).
bool Uses(const ProcessFiles& process, const struct stat& target, int ptyIndex) {
    const bool holds = std::any_of(process.files.begin(), process.files.end(),
                                   [&target](const FileId& file) { return file.Is(target); });
    if (!holds)
        return false;
    if (ptyIndex < 0)
        return true;
    const std::string pid = std::to_string(process.pid);
    return std::none_of(
        process.masterFds.begin(), process.masterFds.end(),
        [&](const std::string& fd) { return MasterIndex(pid, fd.c_str()) == ptyIndex; });
}

dev_t MastersDevice() {
    struct stat multiplexer {};
    return ::stat(os::SystemPath("/dev/ptmx").c_str(), &multiplexer) == 0 ? multiplexer.st_rdev : 0;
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

// Who of `processes` (each looked at as `files` gives it, in pid order) holds `device`.
template <typename Files>
std::optional<PortHolder> HolderAmong(const std::string& device, const std::vector<int>& processes,
                                      Files files) {
    struct stat target {};
    // A fixture's device may be a plain file; the machine's are character devices.
    if (::stat(os::SystemPath(device).c_str(), &target) != 0 || S_ISDIR(target.st_mode))
        return std::nullopt;
    const int ptyIndex = PtyIndex(device);
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (Uses(files(i), target, ptyIndex))
            return PortHolder{processes[i], ProcessName(processes[i])};
    }
    return std::nullopt;
}

// Every process but this one.
std::vector<int> OtherProcesses() {
    std::vector<int> pids = ProcessIds();
    std::erase(pids, static_cast<int>(::getpid()));
    return pids;
}

} // namespace

struct HolderSnapshot::Impl {
    std::vector<int> pids;
    std::vector<ProcessFiles> files; // of each pid
};

HolderSnapshot::HolderSnapshot() : impl_(std::make_unique<Impl>()) {
    const dev_t masters = MastersDevice();
    impl_->pids = OtherProcesses();
    for (const int pid : impl_->pids)
        impl_->files.push_back(FilesOf(pid, masters));
}

HolderSnapshot::~HolderSnapshot() = default;

std::optional<PortHolder> HolderSnapshot::HolderOf(const std::string& device) const {
    return HolderAmong(device, impl_->pids,
                       [this](std::size_t i) -> const ProcessFiles& { return impl_->files[i]; });
}

std::optional<PortHolder> HolderOf(const std::string& device) {
    const dev_t masters = MastersDevice();
    const std::vector<int> pids = OtherProcesses();
    return HolderAmong(device, pids, [&](std::size_t i) { return FilesOf(pids[i], masters); });
}

bool MayOpen(const std::string& device) {
    // Only a refusal counts here; a device that is not there is the open's to report.
    return ::access(os::SystemPath(device).c_str(), R_OK | W_OK) == 0 ||
           (errno != EACCES && errno != EPERM);
}

} // namespace kxr
