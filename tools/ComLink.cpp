#include "ComLink.h"

#include "PortMap_linux.h"

#include <kxr/ComDevicePath.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The COM number an entry name gives, as the console reads the folder; else 0.
int EntryNumber(const std::string& name) {
    return kxr::PortMap::LinkNumber(name).value_or(0);
}

// Every entry of `folder` that names COM `number`, whatever it leads to.
std::vector<std::string> Entries(const std::string& folder, int number) {
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return found;
    while (dirent* e = readdir(dir))
        if (EntryNumber(e->d_name) == number)
            found.push_back(folder + "/" + e->d_name);
    closedir(dir);
    return found;
}

bool Leads(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

std::string ComLink::LiveEntry(const std::string& folder, int number) {
    for (const std::string& path : Entries(folder, number))
        if (Leads(path))
            return path;
    return {};
}

int ComLink::FreeNumber(const std::string& folder, const TakenBySystem& takenBySystem) {
    for (int n = kxr::FirstComNumber; n <= kxr::LastComNumber; ++n)
        if (LiveEntry(folder, n).empty() && !(takenBySystem && takenBySystem(n)))
            return n;
    return 0;
}

ComLink::ComLink(const std::string& folder, int number, const TakenBySystem& takenBySystem) {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw SystemError("cannot open a pseudo-terminal");
    slavePath_ = name;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The slave stays open here so that the line survives the console closing it between
    // probes; raw mode until the console sets its own line settings.
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    tcsetattr(slave_, TCSANOW, &tio);

    try {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw SystemError("cannot create the port-links folder " + folder);
        // The console reads only a folder of ours that others cannot write to (a folder in /tmp
        // may have been made by someone else); a link anywhere else would never be found.
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & S_IWOTH))
            throw std::runtime_error("the port-links folder " + folder +
                                     " is not a folder of yours closed to others");
        for (int n = number ? number : FreeNumber(folder, takenBySystem);
             n >= kxr::FirstComNumber && n <= kxr::LastComNumber;
             n = FreeNumber(folder, takenBySystem)) {
            if (std::string live = LiveEntry(folder, n); !live.empty())
                throw std::runtime_error(kxr::ComName(n) + " is taken by " + live);
            if (takenBySystem && takenBySystem(n))
                throw std::runtime_error(kxr::ComName(n) + " is a port of this system");
            for (const std::string& stale : Entries(folder, n))
                ::unlink(stale.c_str());
            std::string link = folder + "/com" + std::to_string(n);
            if (::symlink(slavePath_.c_str(), link.c_str()) == 0) {
                number_ = n;
                linkPath_ = link;
                return;
            }
            // Another emulator took the number between the look and the link: try the next
            // free one, unless the number was asked for.
            if (errno != EEXIST || number)
                throw SystemError("cannot create the link " + link);
        }
        throw std::runtime_error("no free COM number from " + std::to_string(kxr::FirstComNumber) +
                                 " to " + std::to_string(kxr::LastComNumber));
    } catch (...) {
        ::close(master_);
        ::close(slave_);
        throw;
    }
}

ComLink::~ComLink() {
    RemoveLink();
    ::close(master_);
    ::close(slave_);
}

void ComLink::RemoveLink() {
    if (linkPath_.empty())
        return;
    char target[4096];
    ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_)
        ::unlink(linkPath_.c_str());
    linkPath_.clear();
}
