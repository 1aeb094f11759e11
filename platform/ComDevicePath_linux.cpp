#include "ComDevicePath.h"
#include "LinuxPortMap.h"

// The same map the Linux registry lists, read afresh, so a port is opened as it was listed.
std::optional<std::string> ComDevicePath(int number) {
    return LinuxPortMap::Current().DeviceFor(number);
}
