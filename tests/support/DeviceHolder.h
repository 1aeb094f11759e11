#pragma once

#include <string>
#include <sys/types.h>

// Another program that holds a device open with a plain open, as a terminal program or a second
// console would: a child process with the device as its standard input, for as long as this
// object lives. The program is sleep, or the one at `program` (which must take sleep's
// argument: a link to sleep under another name). With `alsoHeld`, the child holds that
// descriptor of this program too (as its standard output): the master side of a
// pseudo-terminal, as the program at the line's other end does.
class DeviceHolder {
public:
    explicit DeviceHolder(const std::string& device, const std::string& program = "sleep",
                          int alsoHeld = -1);
    ~DeviceHolder();
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};
