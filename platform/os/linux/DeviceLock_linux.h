#pragma once

#include <kxr/PortHolder.h>

#include <optional>
#include <string>

namespace kxr {

// The advisory lock that terminal programs take on a serial device they open (flock, as
// picocom does), besides the lock files in /var/lock that others use.

// Takes the lock on the open descriptor `fd` for this program alone, without waiting; false when
// another program holds it. A system that has no such locks lets the open stand: true.
bool LockDevice(int fd);

// The process that holds such a lock on `device`, from /proc/locks (read through SystemPath),
// which names it to every user, even one who may not look at its open files; none when no lock
// is held or its holder is gone. Only a lock of another process counts.
std::optional<PortHolder> LockHolderOf(const std::string& device);

} // namespace kxr
