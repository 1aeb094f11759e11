#include "MappedPorts.h"

#include "AfComPort.h"
#include "ComDevicePath.h"
#include "CommPortList.h"
#include "MemoryRegistry.h"
#include "PortLinksFolder.h"
#include "RegistryKey.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

MappedPorts::MappedPorts() : registry_(std::make_shared<MemoryRegistry>()) {
    if (!runtime_.isValid())
        throw std::runtime_error("no temporary folder");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("KXR_PORTMAP_LINKS_ONLY", "1");
    QDir().mkpath(QString::fromStdString(PortLinksFolder()));
    registry_->AddKey(kSerialCommKey);
    SetDefaultRegistryBackend(registry_);
    TAfComPort::SetDeviceResolver([this](int number) {
        opened_.push_back(number);
        statusAtOpen_.push_back(status_ ? status_() : std::string());
        return ComDevicePath(number);
    });
}

MappedPorts::~MappedPorts() {
    TAfComPort::SetDeviceResolver({});
    SetDefaultRegistryBackend(nullptr);
    for (Port& port : ports_)
        port.peer->Stop();
}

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
    const QString link =
        QString::fromStdString(PortLinksFolder() + "/com" + std::to_string(number));
    if (!QFile::link(QString::fromStdString(port.pty->SlavePath()), link))
        throw std::runtime_error("cannot link " + link.toStdString());
    ListName("COM" + std::to_string(number));
    ports_.push_back(std::move(port));
    return *ports_.back().peer;
}

void MappedPorts::AddDeadPort(int number) {
    const QString link =
        QString::fromStdString(PortLinksFolder() + "/com" + std::to_string(number));
    if (!QFile::link(runtime_.path() + "/gone", link))
        throw std::runtime_error("cannot link " + link.toStdString());
    ListName("COM" + std::to_string(number));
}
