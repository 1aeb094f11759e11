#include "DeviceWatch_linux.h"

#include "Paths_linux.h"
#include "PortMap_linux.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxr {

namespace {

// A folder: entries made, removed, renamed or given other rights, and the folder itself gone.
constexpr std::uint32_t FolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A device outside /dev: its rights changed, or it went.
constexpr std::uint32_t DeviceEvents = IN_ATTRIB | IN_DELETE_SELF;

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

DeviceWatch::DeviceWatch() {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        problem_ = std::string("inotify_init1: ") + std::strerror(errno);
        return;
    }
    Refresh();
}

DeviceWatch::~DeviceWatch() {
    if (fd_ >= 0)
        ::close(fd_); // every watch goes with it
}

std::set<std::string> DeviceWatch::Wanted() const {
    std::set<std::string> wanted;
    const std::string dev = os::SystemPath("/dev");
    for (const std::string& folder : {dev, os::SystemPath("/dev/serial/by-id")}) {
        if (IsFolder(folder))
            wanted.insert(folder);
    }
    const std::string links = PortMap::LinksFolder();
    if (PortMap::LinksFolderState(links) != PortMap::FolderState::Usable)
        return wanted;
    wanted.insert(links);
    const std::string devCanonical = os::Canonical(dev);
    for (const PortMap::Link& link : PortMap::Links(links)) {
        if (!link.device)
            continue;
        const std::string device = os::Canonical(links + "/" + link.name);
        if (Parent(device) != devCanonical)
            wanted.insert(device);
    }
    return wanted;
}

void DeviceWatch::Refresh() {
    const std::set<std::string> wanted = Wanted();
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(fd_, it->second);
        it = watches_.erase(it);
    }
    for (const std::string& path : wanted) {
        if (watches_.count(path))
            continue;
        const int watch =
            ::inotify_add_watch(fd_, path.c_str(), IsFolder(path) ? FolderEvents : DeviceEvents);
        // A path that went meanwhile is wanted again at the next refresh, if it is back.
        if (watch >= 0)
            watches_.emplace(path, watch);
    }
}

bool DeviceWatch::Take() {
    if (fd_ < 0)
        return false;
    bool any = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0)
            break; // EAGAIN: nothing more waits
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_IGNORED) {
                // The watched path went (or its watch was dropped): forgotten, wanted again
                // when it is back.
                for (auto it = watches_.begin(); it != watches_.end();)
                    it = it->second == event->wd ? watches_.erase(it) : std::next(it);
                continue;
            }
            any = true;
        }
    }
    if (any)
        Refresh();
    return any;
}

} // namespace kxr
