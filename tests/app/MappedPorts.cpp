/*
 * Stands in for the machine's serial ports: names go into an in-memory registry, numbers lead to
 * pseudo-terminals with a keyboard peer, and a resolver records each open attempt.
 */
#include "MappedPorts.h"

#include "CommPortList.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>
#include <kxr/MemoryRegistry.h>
#include <kxr/RegistryKey.h>

using namespace kxr;

MappedPorts::MappedPorts() : registry_(std::make_shared<MemoryRegistry>()) {
    registry_->AddKey(kSerialCommKey);
    SetDefaultRegistryBackend(registry_);
    TAfComPort::SetDeviceResolver([this](int number) {
        opened_.push_back(number);
        statusAtOpen_.push_back(status_ ? status_() : std::string());
        return ComDevicePath(number);
    });
}

// The resolver captures this object, so it is removed before the members it writes to are
// destroyed.
MappedPorts::~MappedPorts() {
    TAfComPort::SetDeviceResolver({});
    SetDefaultRegistryBackend(nullptr);
    for (Port& port : ports_)
        port.peer->Stop();
}

// The running count keeps value names distinct, so no entry overwrites an earlier one.
void MappedPorts::ListName(const std::string& name) {
    registry_->SetValue(kSerialCommKey, "\\Device\\Serial" + std::to_string(listed_++), RegType::Sz,
                        name);
}

KeyboardPeer& MappedPorts::AddPort(int number, const std::string& statusReply,
                                   KeyboardPeer::Answers extra) {
    Port port;
    port.pty = std::make_unique<Pty>();
    if (!statusReply.empty())
        extra["[Status?]"] = statusReply;
    port.peer = std::make_unique<KeyboardPeer>(*port.pty, std::move(extra));
    // Linked before it is listed, so a reader that sees the name finds the device.
    links_.LinkCom(number, port.pty->SlavePath());
    ListName("COM" + std::to_string(number));
    ports_.push_back(std::move(port));
    return *ports_.back().peer;
}

void MappedPorts::AddDeadPort(int number) {
    links_.LinkCom(number, links_.Runtime() + "/gone");
    ListName("COM" + std::to_string(number));
}
