// The serial component on QSerialPort, on the user-interface thread. QSerialPort announces
// arrivals from the message loop, which is what the delivery rule asks: an event runs only while
// messages are handled, never during SleepFor.
#include "LineHangup_linux.h"

#include <kxr/AfComPort.h>
#include <kxr/ErrorBox.h>
#include <kxr/Exceptions.h>

#include <QMetaObject>
#include <QObject>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

namespace kxr {

namespace {
// The quiet time after which bytes that nobody announced are announced.
constexpr int QuietMs = 200;
} // namespace

struct TAfComPort::Impl {
    explicit Impl(TAfComPort& owner) : owner(owner) {
        quiet.setSingleShot(true);
        quiet.setInterval(QuietMs);
        QObject::connect(&quiet, &QTimer::timeout, &context, [this] { OnQuietTimeout(); });
        QObject::connect(&port, &QSerialPort::readyRead, &context, [this] { Deliver(); });
        QObject::connect(&port, &QSerialPort::errorOccurred, &context,
                         [this](QSerialPort::SerialPortError error) { OnError(error); });
    }

    void OnQuietTimeout() {
        if (open && !dead && port.bytesAvailable() > 0)
            Deliver();
    }

    void Deliver() {
        if (!open || dead)
            return;
        if (delivering) {
            // One event at a time: what came meanwhile is announced after a quiet time.
            quiet.start();
            return;
        }
        quiet.stop();
        if (!owner.OnDataRecived)
            return; // left waiting; a later handler or read takes it
        delivering = true;
        const unsigned count = static_cast<unsigned>(port.bytesAvailable());
        Guarded([&] { owner.OnDataRecived(&owner, count); });
        delivering = false;
        if (open && !dead && port.bytesAvailable() > 0)
            quiet.start();
    }

    void OnError(QSerialPort::SerialPortError error) {
        if (!open || error == QSerialPort::NoError)
            return;
        const bool gone = error == QSerialPort::ResourceError ||
                          (error == QSerialPort::ReadError && port.isOpen() &&
                           LineHungUp(static_cast<int>(port.handle())));
        if (!gone) {
            // Transient read or write failures leave the port as it is; the bytes of a failed
            // write stay queued.
            port.clearError();
            return;
        }
        LineVanished();
    }

    void LineVanished() {
        // Noticed inside one of QSerialPort's own calls (a notification, or a read that a
        // data-received handler makes from within one): the line counts as dead from now on,
        // and the device is let go once those calls have returned.
        MarkDead();
        QMetaObject::invokeMethod(
            &context,
            [this] {
                if (dead)
                    ReleaseDevice();
            },
            Qt::QueuedConnection);
    }

    void MarkDead() {
        if (dead)
            return;
        // The device went away (unplugged, or the other end of a pseudo-terminal closed). The
        // component stays open for the program and behaves as a dead line: reads give nothing,
        // and what was not sent stays queued.
        deadQueued = static_cast<int>(std::min<qint64>(port.bytesToWrite(), OutBufSize));
        dead = true;
        quiet.stop();
    }

    void ReleaseDevice() {
        // A hung-up descriptor is readable for ever: keeping it would wake the loop again and
        // again.
        if (port.isOpen())
            port.close();
        port.clearError();
    }

    void FlushPending() {
        // write() only queues until the event loop runs; the caller may sleep next (a query
        // waits 200 ms for its reply), so hand the bytes to the driver now.
        while (port.bytesToWrite() > 0 && port.flush()) {
        }
    }

    TAfComPort& owner;
    bool open = false;
    // The device went away while open: the component stays open, reads give nothing and
    // writes only fill the send queue, as on a line that no longer takes bytes.
    bool dead = false;
    int deadQueued = 0;
    bool delivering = false;
    // Receives the port's and the timer's notifications; outlives both.
    QObject context;
    QSerialPort port;
    QTimer quiet;
};

TAfComPort::TAfComPort(TComponent* owner)
    : TComponent(owner), impl_(std::make_unique<Impl>(*this)) {}

TAfComPort::~TAfComPort() {
    Close();
}

bool TAfComPort::Active() const {
    return impl_->open;
}

void TAfComPort::Open() {
    Impl& d = *impl_;
    if (d.open)
        return;
    const std::string com = "COM" + std::to_string(ComNumber());
    const std::optional<std::string> device = ResolveDevice(ComNumber());
    if (!device)
        throw EAfComPortCoreError("Port " + com + " does not exist",
                                  EAfComPortCoreError::Reason::NoSuchDevice);

    d.port.setPortName(QString::fromStdString(*device));
    d.port.setBaudRate(QSerialPort::Baud115200);
    d.port.setDataBits(QSerialPort::Data8);
    d.port.setParity(QSerialPort::NoParity);
    d.port.setStopBits(QSerialPort::OneStop);
    d.port.setFlowControl(QSerialPort::NoFlowControl);
    // Opening is exclusive: QSerialPort locks the device against other programs.
    if (!d.port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = d.port.error();
        const std::string reason = d.port.errorString().toStdString();
        d.port.clearError();
        const auto why =
            error == QSerialPort::DeviceNotFoundError ? EAfComPortCoreError::Reason::NoSuchDevice
            : error == QSerialPort::PermissionError   ? EAfComPortCoreError::Reason::AccessDenied
                                                      : EAfComPortCoreError::Reason::Other;
        throw EAfComPortCoreError("Error opening " + com + " (" + *device + "): " + reason, why,
                                  *device);
    }
    // A pseudo-terminal (and some adapters) has no modem lines: a refusal to raise DTR or RTS
    // is no reason to give up a line that carries data.
    d.port.setDataTerminalReady(true);
    d.port.setRequestToSend(true);
    d.port.clearError();

    d.open = true;
    d.dead = false;
    d.deadQueued = 0;
    d.delivering = false;
}

void TAfComPort::Close() {
    Impl& d = *impl_;
    if (!d.open)
        return;
    d.quiet.stop();
    if (d.port.isOpen()) {
        d.port.clear(QSerialPort::AllDirections);
        d.port.close();
    }
    d.port.clearError();
    d.open = false;
    d.dead = false;
    d.deadQueued = 0;
}

void TAfComPort::PurgeRx() {
    Impl& d = *impl_;
    if (!d.open || d.dead)
        return;
    d.port.clear(QSerialPort::Input);
}

void TAfComPort::PurgeTx() {
    Impl& d = *impl_;
    if (!d.open)
        return;
    if (d.dead) {
        d.deadQueued = 0;
        return;
    }
    d.port.clear(QSerialPort::Output);
}

int TAfComPort::OutFree() const {
    const Impl& d = *impl_;
    if (!d.open)
        return 0;
    const qint64 queued = d.dead ? d.deadQueued : d.port.bytesToWrite();
    return queued >= OutBufSize ? 0 : OutBufSize - static_cast<int>(queued);
}

void TAfComPort::Queue(const std::string& text) {
    Impl& d = *impl_;
    if (d.dead) {
        // Nothing takes the bytes any more: they stay queued, as on a line that hangs.
        d.deadQueued += static_cast<int>(text.size());
        return;
    }
    d.port.write(text.data(), static_cast<qint64>(text.size()));
    d.FlushPending();
}

std::string TAfComPort::ReadString() {
    Impl& d = *impl_;
    if (!d.open || d.dead)
        return {};
    {
        // Take in what the driver holds at this moment, not only what the last notification
        // brought; nothing is announced from in here.
        const QSignalBlocker blocker(d.port);
        if (d.port.waitForReadyRead(0)) {
        }
        if (d.port.error() == QSerialPort::ResourceError) {
            d.LineVanished();
            return {};
        }
        d.port.clearError();
    }
    const QByteArray bytes = d.port.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace kxr
