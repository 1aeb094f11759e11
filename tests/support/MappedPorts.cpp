/*
 * Builds COM ports for a test out of parts that must agree: a name in an in-memory registry, a
 * symbolic link and a pseudo-terminal, with or without a keyboard on its master side. The
 * constructor installs the registry and a device resolver for the whole process, and the
 * destructor takes both out before it stops the keyboards. Ports with a terminal are made by
 * AddLine and found again by number in ports_.
 */
#include "MappedPorts.h"

#include "CommPortList.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>
#include <kxr/MemoryRegistry.h>
#include <kxr/RegistryKey.h>

#include <stdexcept>

using namespace kxr;

// The test's registry, counting how often a reader opened its root: once per port list read.
class MappedPorts::CountingRegistry : public RegistryBackend {
public:
    explicit CountingRegistry(std::shared_ptr<MemoryRegistry> registry)
        : registry_(std::move(registry)) {}
    std::unique_ptr<RegistryKey> OpenRoot(RegRoot root) override {
        ++opened;
        return registry_->OpenRoot(root);
    }
    int opened = 0;

private:
    std::shared_ptr<MemoryRegistry> registry_;
};

MappedPorts::MappedPorts()
    : registry_(std::make_shared<MemoryRegistry>()),
      counting_(std::make_shared<CountingRegistry>(registry_)) {
    registry_->AddKey(kSerialCommKey);
    SetDefaultRegistryBackend(counting_);
    // The lambda keeps this object's address, so it must not outlive it. The action runs before
    // ComDevicePath is asked, so a link it changes is already changed for this open.
    TAfComPort::SetDeviceResolver([this](int number) {
        opened_.push_back(number);
        statusAtOpen_.push_back(status_ ? status_() : std::string());
        if (onOpen_)
            onOpen_(number);
        return ComDevicePath(number);
    });
}

MappedPorts::~MappedPorts() {
    TAfComPort::SetDeviceResolver({});
    SetDefaultRegistryBackend(nullptr);
    for (Port& port : ports_) {
        if (port.peer)
            port.peer->Stop();
    }
}

void MappedPorts::ListName(const std::string& name) {
    // listed_ only grows, so a name listed again gets a new value: COM5 listed first is
    // \Device\Serial0, and after Unlist and Relist it is \Device\Serial1.
    lastValueName_ = "\\Device\\Serial" + std::to_string(listed_++);
    registry_->SetValue(kSerialCommKey, lastValueName_, RegType::Sz, name);
}

KeyboardPeer& MappedPorts::AddPort(int number, const std::string& statusReply,
                                   KeyboardPeer::Answers extra) {
    AddLine(number);
    // Good only until ports_ grows or shrinks. The peer and the Pty live on the heap, so
    // references to them survive that.
    Port& port = ports_.back();
    if (!statusReply.empty())
        extra["[Status?]"] = statusReply;
    port.peer = std::make_unique<KeyboardPeer>(*port.pty, std::move(extra));
    return *port.peer;
}

Pty& MappedPorts::AddLine(int number) {
    Port port;
    port.number = number;
    port.pty = std::make_unique<Pty>();
    // The link comes before the name, so whoever reads the name from the list finds its device.
    links_.LinkCom(number, port.pty->SlavePath());
    ListName("COM" + std::to_string(number));
    port.valueName = lastValueName_;
    ports_.push_back(std::move(port));
    return *ports_.back().pty;
}

void MappedPorts::AddDeadPort(int number) {
    links_.LinkCom(number, DeadTarget());
    ListName("COM" + std::to_string(number));
}

std::string MappedPorts::DeadTarget() const {
    return links_.Runtime() + "/gone";
}

std::string MappedPorts::Device(int number) const {
    for (const Port& port : ports_) {
        if (port.number == number)
            return port.pty->SlavePath();
    }
    // Dead ports have no entry in ports_, so they end here too.
    return {};
}

MappedPorts::Port& MappedPorts::Find(int number) {
    for (Port& port : ports_) {
        if (port.number == number)
            return port;
    }
    throw std::logic_error("no port COM" + std::to_string(number));
}

void MappedPorts::Unlist(int number) {
    Port& port = Find(number);
    registry_->RemoveValue(kSerialCommKey, port.valueName);
    links_.Unlink("com" + std::to_string(number));
}

void MappedPorts::Relist(int number) {
    Port& port = Find(number);
    links_.LinkCom(number, port.pty->SlavePath());
    ListName("COM" + std::to_string(number));
    port.valueName = lastValueName_;
}

KeyboardPeer& MappedPorts::Reanswer(int number, const std::string& statusReply) {
    Port& port = Find(number);
    // The new peer is built before the assignment below destroys the old one; without this stop,
    // two threads could read the same master and split the bytes between them.
    if (port.peer)
        port.peer->Stop();
    KeyboardPeer::Answers answers;
    if (!statusReply.empty())
        answers["[Status?]"] = statusReply;
    port.peer = std::make_unique<KeyboardPeer>(*port.pty, answers);
    return *port.peer;
}

void MappedPorts::Unplug(int number) {
    for (auto it = ports_.begin(); it != ports_.end(); ++it) {
        if (it->number != number)
            continue;
        // The peer's thread uses the master, so it is joined before the descriptor closes. A
        // number that is not in ports_ changes nothing.
        if (it->peer)
            it->peer->Stop();
        it->pty->CloseMaster();
        it->pty->CloseSlave();
        registry_->RemoveValue(kSerialCommKey, it->valueName);
        links_.Unlink("com" + std::to_string(number));
        ports_.erase(it);
        return;
    }
}

int MappedPorts::ListReads() const {
    return counting_->opened;
}

void MappedPorts::FailNameReads() {
    for (int i = 0; i < listed_; ++i)
        registry_->FailDataReads(kSerialCommKey, "\\Device\\Serial" + std::to_string(i));
}
