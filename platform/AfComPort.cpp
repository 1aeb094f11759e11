#include "AfComPort.h"

#include "ComDevicePath.h"
#include "Exceptions.h"
#include "HandlerGuard.h"
#include "LineHangup.h"

#include <QSignalBlocker>
#include <algorithm>
#include <cstdio>

namespace {
TAfComPort::DeviceResolver& Resolver() {
    static TAfComPort::DeviceResolver resolver;
    return resolver;
}

std::optional<std::string> ResolveDevice(int number) {
    if (Resolver())
        return Resolver()(number);
    return ComDevicePath(number);
}

// The quiet time after which bytes that nobody announced are announced.
constexpr int QuietMs = 200;
} // namespace

void TAfComPort::SetDeviceResolver(DeviceResolver resolver) {
    Resolver() = std::move(resolver);
}

TAfComPort::TAfComPort(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(QuietMs);
    connect(&quiet_, &QTimer::timeout, this, &TAfComPort::OnQuietTimeout);
    connect(&port_, &QSerialPort::readyRead, this, &TAfComPort::OnReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &TAfComPort::OnErrorOccurred);
}

TAfComPort::~TAfComPort() {
    Close();
}

void TAfComPort::SetComNumber(std::uint16_t number) {
    if (number == comNumber_)
        return;
    if (!open_) {
        comNumber_ = number;
        return;
    }
    Close();
    comNumber_ = number;
    Open();
}

void TAfComPort::Open() {
    if (open_)
        return;
    const std::string com = "COM" + std::to_string(comNumber_);
    const std::optional<std::string> device = ResolveDevice(comNumber_);
    if (!device)
        throw EAfComPortCoreError("Port " + com + " does not exist");

    port_.setPortName(QString::fromStdString(*device));
    port_.setBaudRate(QSerialPort::Baud115200);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // Opening is exclusive: QSerialPort locks the device against other programs.
    if (!port_.open(QIODevice::ReadWrite)) {
        const std::string reason = port_.errorString().toStdString();
        port_.clearError();
        throw EAfComPortCoreError("Error opening " + com + " (" + *device + "): " + reason);
    }
    // A pseudo-terminal (and some adapters) has no modem lines: a refusal to raise DTR or
    // RTS is no reason to give up a line that carries data.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    port_.clearError();

    open_ = true;
    dead_ = false;
    deadQueued_ = 0;
    delivering_ = false;
}

void TAfComPort::Close() {
    if (!open_)
        return;
    quiet_.stop();
    if (port_.isOpen()) {
        port_.clear(QSerialPort::AllDirections);
        port_.close();
    }
    port_.clearError();
    open_ = false;
    dead_ = false;
    deadQueued_ = 0;
}

void TAfComPort::PurgeRx() {
    if (!open_ || dead_)
        return;
    port_.clear(QSerialPort::Input);
}

void TAfComPort::PurgeTx() {
    if (!open_)
        return;
    if (dead_) {
        deadQueued_ = 0;
        return;
    }
    port_.clear(QSerialPort::Output);
}

int TAfComPort::OutFree() const {
    if (!open_)
        return 0;
    const qint64 queued = dead_ ? deadQueued_ : port_.bytesToWrite();
    return queued >= OutBufSize ? 0 : OutBufSize - static_cast<int>(queued);
}

void TAfComPort::WriteString(const std::string& text) {
    if (text.empty())
        return;
    const int free = OutFree();
    if (static_cast<qint64>(text.size()) > free) {
        char head[96];
        std::snprintf(head, sizeof head, "Write data error [requested: %d, free: %d]",
                      static_cast<int>(text.size()), free);
        throw EAfComPortError(std::string(head) + " - " + name_ + " ");
    }
    if (dead_) {
        // Nothing takes the bytes any more: they stay queued, as on a line that hangs.
        deadQueued_ += static_cast<int>(text.size());
        return;
    }
    port_.write(text.data(), static_cast<qint64>(text.size()));
    FlushPending();
}

void TAfComPort::FlushPending() {
    // write() only queues until the event loop runs; the caller may sleep next (a query
    // waits 200 ms for its reply), so hand the bytes to the driver now.
    while (port_.bytesToWrite() > 0 && port_.flush()) {
    }
}

std::string TAfComPort::ReadString() {
    if (!open_ || dead_)
        return {};
    {
        // Take in what the driver holds at this moment, not only what the last
        // notification brought; nothing is announced from in here.
        const QSignalBlocker blocker(port_);
        if (port_.waitForReadyRead(0)) {
        }
        if (port_.error() == QSerialPort::ResourceError) {
            LineVanished();
            return {};
        }
        port_.clearError();
    }
    const QByteArray bytes = port_.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TAfComPort::OnReadyRead() {
    Deliver();
}

void TAfComPort::OnQuietTimeout() {
    if (open_ && !dead_ && port_.bytesAvailable() > 0)
        Deliver();
}

void TAfComPort::Deliver() {
    if (!open_ || dead_)
        return;
    if (delivering_) {
        // One event at a time: what came meanwhile is announced after a quiet time.
        quiet_.start();
        return;
    }
    quiet_.stop();
    if (!OnDataRecived)
        return; // left waiting; a later handler or read takes it
    delivering_ = true;
    const unsigned count = static_cast<unsigned>(port_.bytesAvailable());
    Guarded([&] { OnDataRecived(this, count); });
    delivering_ = false;
    if (open_ && !dead_ && port_.bytesAvailable() > 0)
        quiet_.start();
}

void TAfComPort::OnErrorOccurred(QSerialPort::SerialPortError error) {
    if (!open_ || error == QSerialPort::NoError)
        return;
    const bool gone = error == QSerialPort::ResourceError ||
                      (error == QSerialPort::ReadError && port_.isOpen() &&
                       LineHungUp(static_cast<std::intptr_t>(port_.handle())));
    if (!gone) {
        // Transient read or write failures leave the port as it is; the bytes of a failed
        // write stay queued.
        port_.clearError();
        return;
    }
    LineVanished();
}

void TAfComPort::LineVanished() {
    // Noticed inside one of QSerialPort's own calls (a notification, or a read that a
    // data-received handler makes from within one): the line counts as dead from now on,
    // and the device is let go once those calls have returned.
    MarkDead();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (dead_)
                ReleaseDevice();
        },
        Qt::QueuedConnection);
}

void TAfComPort::MarkDead() {
    if (dead_)
        return;
    // The device went away (unplugged, or the other end of a pseudo-terminal closed). The
    // component stays open for the program and behaves as a dead line: reads give nothing,
    // and what was not sent stays queued.
    deadQueued_ = static_cast<int>(std::min<qint64>(port_.bytesToWrite(), OutBufSize));
    dead_ = true;
    quiet_.stop();
}

void TAfComPort::ReleaseDevice() {
    // A hung-up descriptor is readable for ever: keeping it would wake the loop again and
    // again.
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}
