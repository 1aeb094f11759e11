// The serial component on QSerialPort, on the user-interface thread. QSerialPort announces
// arrivals from the message loop, which is what the delivery rule asks: an event runs only while
// messages are handled, never during SleepFor.
#include "DeviceUse_linux.h"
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
        if (open && port.bytesAvailable() > 0)
            Deliver();
    }

    void Deliver() {
        if (!open)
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
        if (open && port.bytesAvailable() > 0)
            quiet.start();
    }

    void OnError(QSerialPort::SerialPortError error) {
        if (!open || error == QSerialPort::NoError)
            return;
        const bool gone = error == QSerialPort::ResourceError ||
                          ((error == QSerialPort::ReadError || error == QSerialPort::WriteError) &&
                           port.isOpen() && LineHungUp(static_cast<int>(port.handle())));
        if (!gone) {
            // Transient read or write failures leave the port as it is; the bytes of a failed
            // write stay queued.
            port.clearError();
            return;
        }
        LineVanished();
    }

    void LineVanished() {
        // The device went away (unplugged, or the other end of a pseudo-terminal closed). From
        // now on the port counts as closed: writes are refused at once instead of piling up
        // for a line that takes nothing. It is noticed inside one of QSerialPort's own calls (a
        // notification, or a read that a handler makes from within one), so the device is let
        // go, and the program told, once those calls have returned.
        if (!open)
            return;
        open = false;
        modemLines = false;
        quiet.stop();
        const unsigned lostOpening = opening;
        QMetaObject::invokeMethod(
            &context,
            [this, lostOpening] {
                if (open || opening != lostOpening)
                    return; // opened again meanwhile: that is another line
                ReleaseDevice();
                if (owner.OnLineLost)
                    Guarded([this] { owner.OnLineLost(&owner); });
            },
            Qt::QueuedConnection);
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
        while (open && port.bytesToWrite() > 0 && port.flush()) {
        }
    }

    TAfComPort& owner;
    bool open = false;
    bool modemLines = false;
    bool delivering = false;
    // Counts the opens, so that news of a line lost earlier does not close a later one.
    unsigned opening = 0;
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

bool TAfComPort::DTR() const {
    return impl_->modemLines;
}

bool TAfComPort::RTS() const {
    return impl_->modemLines;
}

void TAfComPort::Open() {
    Impl& d = *impl_;
    if (d.open)
        return;
    d.ReleaseDevice(); // a line lost a moment ago may not have been let go yet
    const std::string com = "COM" + std::to_string(ComNumber());
    const std::optional<std::string> device = ResolveDevice(ComNumber());
    using Reason = EAfComPortCoreError::Reason;
    if (!device)
        throw EAfComPortCoreError("Port " + com + " does not exist", Reason::NoSuchDevice);
    const std::string opening = "Error opening " + com + " (" + *device + "): ";
    // Another program's plain open would let us in and mix our bytes into its line; only
    // programs that lock the device or open it exclusively keep QSerialPort out.
    if (const std::optional<PortHolder> holder = HolderOf(*device))
        throw EAfComPortCoreError(opening + "in use by " + HolderText(*holder), Reason::InUse,
                                  *device, holder);
    if (!MayOpen(*device))
        throw EAfComPortCoreError(opening + "permission denied", Reason::AccessDenied, *device);

    d.port.setPortName(QString::fromStdString(*device));
    d.port.setBaudRate(QSerialPort::Baud115200);
    d.port.setDataBits(QSerialPort::Data8);
    d.port.setParity(QSerialPort::NoParity);
    d.port.setStopBits(QSerialPort::OneStop);
    d.port.setFlowControl(QSerialPort::NoFlowControl);
    // Opening is exclusive: QSerialPort locks the device against the programs that come after.
    if (!d.port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = d.port.error();
        const std::string reason = d.port.errorString().toStdString();
        d.port.clearError();
        // Access was checked above: a refusal now is a lock file or an exclusive open.
        const Reason why = error == QSerialPort::DeviceNotFoundError ? Reason::NoSuchDevice
                           : error == QSerialPort::PermissionError   ? Reason::InUse
                                                                     : Reason::Other;
        throw EAfComPortCoreError(opening + reason, why, *device);
    }
    // A pseudo-terminal (and some adapters) has no modem lines: a refusal to raise DTR or RTS
    // is no reason to give up a line that carries data.
    d.port.setDataTerminalReady(true);
    d.port.setRequestToSend(true);
    d.port.clearError();

    d.open = true;
    d.modemLines = true;
    d.delivering = false;
    ++d.opening;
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
    d.modemLines = false;
}

void TAfComPort::PurgeRx() {
    Impl& d = *impl_;
    if (d.open)
        d.port.clear(QSerialPort::Input);
}

void TAfComPort::PurgeTx() {
    Impl& d = *impl_;
    if (d.open)
        d.port.clear(QSerialPort::Output);
}

int TAfComPort::OutFree() const {
    const Impl& d = *impl_;
    if (!d.open)
        return 0;
    const qint64 queued = d.port.bytesToWrite();
    return queued >= OutBufSize ? 0 : OutBufSize - static_cast<int>(queued);
}

void TAfComPort::Queue(const std::string& text) {
    Impl& d = *impl_;
    d.port.write(text.data(), static_cast<qint64>(text.size()));
    d.FlushPending();
}

std::string TAfComPort::ReadString() {
    Impl& d = *impl_;
    if (!d.open)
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
