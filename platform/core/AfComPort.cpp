// The serial component's rules that hold on every backend: the port number, the send queue's
// limit and its error, and where a number leads.
#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>
#include <kxr/Exceptions.h>

#include <cstdio>

namespace kxr {

namespace {
TAfComPort::DeviceResolver& Resolver() {
    static TAfComPort::DeviceResolver resolver;
    return resolver;
}
} // namespace

void TAfComPort::SetDeviceResolver(DeviceResolver resolver) {
    Resolver() = std::move(resolver);
}

std::optional<std::string> TAfComPort::ResolveDevice(int number) {
    if (Resolver())
        return Resolver()(number);
    return ComDevicePath(number);
}

void TAfComPort::SetComNumber(std::uint16_t number) {
    if (number == comNumber_)
        return;
    if (!Active()) {
        comNumber_ = number;
        return;
    }
    Close();
    comNumber_ = number;
    Open();
}

void TAfComPort::WriteString(const std::string& text) {
    if (text.empty())
        return;
    const int free = OutFree();
    if (text.size() > static_cast<std::size_t>(free)) {
        char head[96];
        std::snprintf(head, sizeof head, "Write data error [requested: %d, free: %d]",
                      static_cast<int>(text.size()), free);
        throw EAfComPortError(std::string(head) + " - " + Name() + " ");
    }
    Queue(text);
}

} // namespace kxr
