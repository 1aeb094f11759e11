#pragma once

#include <map>
#include <set>
#include <string>

namespace kxr {

// Where serial ports come and go on Linux, watched with inotify, for TDeviceNotices:
// - /dev: the kernel makes each device node there (devtmpfs) and removes it, and udev then gives
//   it its group and mode: a node appears before the user may open it;
// - /dev/serial/by-id: udev's stable names, made once a device is ready;
// - the port map's links folder (PortMap::LinksFolder), when it is one the map reads: the
//   keyboard emulator's links and the user's own;
// - the device each of its links leads to, when that is not in /dev (a pseudo-terminal under
//   /dev/pts): its owner and mode.
// Paths of the machine are read through SystemPath, so a test's fixture machine stands in.
// Whatever is not there yet (a links folder made later) is watched from the first event after
// it came; a look now and then remains for the rest.
class DeviceWatch {
public:
    DeviceWatch();
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // The descriptor that turns readable when something changed; -1 when inotify could not be
    // had (Problem says why).
    int Descriptor() const { return fd_; }
    const std::string& Problem() const { return problem_; }

    // Takes every event that waits, without waiting, and watches what is to be watched now;
    // true when any event came.
    bool Take();

private:
    // Adds the watches that are missing and drops those no longer wanted.
    void Refresh();
    std::set<std::string> Wanted() const;

    int fd_ = -1;
    std::string problem_;
    std::map<std::string, int> watches_; // path -> watch descriptor
};

} // namespace kxr
