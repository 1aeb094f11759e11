#pragma once

#include <string>
#include <sys/types.h>

// Another program that holds a device open with a plain open, as a terminal program or a second
// console would: a child process with the device as its standard input, for as long as this
// object lives.
class DeviceHolder {
public:
    explicit DeviceHolder(const std::string& device);
    ~DeviceHolder();
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

private:
    pid_t pid_ = -1;
};
