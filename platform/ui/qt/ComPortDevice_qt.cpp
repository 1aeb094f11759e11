// The serial device on QSerialPort, on the user-interface thread. QSerialPort reads and tells
// of arrivals from the message loop, which is where the component's news must come from; it
// also tells of the errors by which a line that went away shows.
#include "ComPortDevice.h"
#include "DeviceLock_linux.h"
#include "DeviceUse_linux.h"
#include "LineHangup_linux.h"

#include <kxr/AfComPort.h>
#include <kxr/Exceptions.h>
#include <kxr/PortProblem.h>

#include <QMetaObject>
#include <QObject>
#include <QSerialPort>
#include <QSignalBlocker>

namespace kxr::detail {

struct ComPortDevice::System {
    // Whether `error` says that the line went away rather than that one call failed. The
    // descriptor has the last word: QSerialPort also reports a line that is only backed up
    // (a write that would block) as a resource error.
    bool LineWentAway(QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
            error != QSerialPort::WriteError)
            return false;
        return !port.isOpen() || LineHungUp(static_cast<int>(port.handle()));
    }

    void OnError(QSerialPort::SerialPortError error) {
        if (!open || gone || error == QSerialPort::NoError)
            return;
        if (LineWentAway(error)) {
            LoseLine();
            return;
        }
        // A read or write that failed once leaves the port as it is; the bytes of a failed
        // write stay queued.
        port.clearError();
    }

    void LoseLine() {
        if (gone)
            return;
        gone = true;
        // Noticed inside one of QSerialPort's own calls (a notification, or a read that a
        // handler makes from within one): the port is let go, and the component told, once
        // those calls have returned.
        const unsigned from = opening;
        QMetaObject::invokeMethod(
            &context,
            [this, from] {
                if (open && from == opening)
                    Release();
                news.gone(from);
            },
            Qt::QueuedConnection);
    }

    // A hung-up descriptor is readable for ever: kept open, it would wake the loop again and
    // again. What came before the loss and is still unread stays readable.
    void Release() {
        if (port.isOpen()) {
            const QByteArray unread = port.readAll();
            left.append(unread.constData(), static_cast<std::size_t>(unread.size()));
            port.close();
        }
        port.clearError();
    }

    void FlushPending() {
        // write() only queues until the event loop runs; the caller may sleep next (a query
        // waits for its reply without handling messages), so hand the bytes to the driver now.
        while (open && !gone && port.bytesToWrite() > 0 && port.flush()) {
        }
    }

    News news;
    bool open = false;
    bool gone = false;
    bool fresh = false;
    unsigned opening = 0;
    std::string left; // unread when the line went away
    // Receives the port's notifications; outlives them.
    QObject context;
    QSerialPort port;
};

ComPortDevice::ComPortDevice(News news) : system_(std::make_unique<System>()) {
    System& s = *system_;
    s.news = std::move(news);
    // The component's receive queue: QSerialPort takes no more from the system until it has
    // been read, and the system holds the sender back meanwhile.
    s.port.setReadBufferSize(TAfComPort::InBufSize);
    QObject::connect(&s.port, &QSerialPort::readyRead, &s.context, [&s] {
        s.fresh = true;
        s.news.arrived(s.opening);
    });
    QObject::connect(&s.port, &QSerialPort::errorOccurred, &s.context,
                     [&s](QSerialPort::SerialPortError error) { s.OnError(error); });
}

ComPortDevice::~ComPortDevice() {
    Close();
}

void ComPortDevice::Open(const std::string& path, const std::string& where, unsigned opening,
                         const HolderSnapshot* holders) {
    System& s = *system_;
    Close();
    using Reason = EAfComPortCoreError::Reason;
    // Another program's plain open would let us in and mix our bytes into its line; only
    // programs that lock the device or open it exclusively keep QSerialPort out.
    if (const std::optional<PortHolder> holder = holders ? holders->HolderOf(path) : HolderOf(path))
        throw EAfComPortCoreError(OpeningErrorText(where, "in use by " + HolderText(*holder)),
                                  Reason::InUse, path, holder);
    if (!MayOpen(path))
        throw EAfComPortCoreError(OpeningErrorText(where, "permission denied"),
                                  Reason::AccessDenied, path);

    s.port.setPortName(QString::fromStdString(path));
    s.port.setBaudRate(QSerialPort::Baud115200);
    s.port.setDataBits(QSerialPort::Data8);
    s.port.setParity(QSerialPort::NoParity);
    s.port.setStopBits(QSerialPort::OneStop);
    s.port.setFlowControl(QSerialPort::NoFlowControl);
    // Opening is exclusive: QSerialPort locks the device against the programs that come after.
    if (!s.port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = s.port.error();
        const std::string reason = s.port.errorString().toStdString();
        s.port.clearError();
        // Access was checked above: a refusal now is a lock file or an exclusive open.
        const Reason why = error == QSerialPort::DeviceNotFoundError ? Reason::NoSuchDevice
                           : error == QSerialPort::PermissionError   ? Reason::InUse
                                                                     : Reason::Other;
        throw EAfComPortCoreError(OpeningErrorText(where, reason), why, path);
    }
    // Ours alone for the programs that lock with flock (terminal programs such as picocom),
    // which look neither at the lock files above nor at the exclusive mode (root passes that):
    // and one of them that holds it already keeps it, as a program that holds it open does.
    if (!LockDevice(static_cast<int>(s.port.handle()))) {
        s.port.close();
        s.port.clearError();
        const std::optional<PortHolder> holder = LockHolderOf(path);
        throw EAfComPortCoreError(
            OpeningErrorText(where,
                             "in use by " + (holder ? HolderText(*holder) : "another program")),
            Reason::InUse, path, holder);
    }
    // A pseudo-terminal (and some adapters) has no modem lines: a refusal to raise DTR or RTS
    // is no reason to give up a line that carries data.
    s.port.setDataTerminalReady(true);
    s.port.setRequestToSend(true);
    s.port.clearError();

    s.open = true;
    s.gone = false;
    s.fresh = false;
    s.opening = opening;
}

void ComPortDevice::Close() {
    System& s = *system_;
    if (!s.open)
        return;
    s.open = false;
    s.gone = false;
    s.fresh = false;
    s.left.clear();
    if (s.port.isOpen()) {
        s.port.clear(QSerialPort::AllDirections);
        s.port.close();
    }
    s.port.clearError();
}

bool ComPortDevice::Gone() const {
    return system_->gone;
}

std::string ComPortDevice::Read() {
    System& s = *system_;
    std::string bytes;
    bytes.swap(s.left);
    s.fresh = false;
    if (!s.port.isOpen())
        return bytes;
    if (s.port.bytesAvailable() == 0) {
        // Called with nothing taken in (a handler that reads again, or no notification yet):
        // take in what the driver holds at this moment; nothing is told from in here. A read
        // that follows a notification gives what it brought, and leaves what came since for
        // the next one, without asking the system once more for every block.
        const QSignalBlocker blocker(s.port);
        if (s.port.waitForReadyRead(0)) {
        }
        if (s.open && !s.gone && s.LineWentAway(s.port.error()))
            s.LoseLine();
        else
            s.port.clearError();
    }
    const QByteArray read = s.port.readAll();
    bytes.append(read.constData(), static_cast<std::size_t>(read.size()));
    return bytes;
}

std::size_t ComPortDevice::Unread() const {
    const System& s = *system_;
    return s.left.size() +
           (s.port.isOpen() ? static_cast<std::size_t>(s.port.bytesAvailable()) : 0);
}

bool ComPortDevice::Fresh() const {
    return system_->fresh;
}

void ComPortDevice::PurgeRx() {
    System& s = *system_;
    s.left.clear();
    if (s.port.isOpen())
        s.port.clear(QSerialPort::Input);
}

void ComPortDevice::Write(const std::string& bytes) {
    System& s = *system_;
    if (!s.open || s.gone)
        return;
    // QSerialPort takes the bytes into its own buffer, and refuses them only when the port
    // cannot be written at all: a line that went away is lost as any other; anything else is
    // told with Qt's reason, nothing of the bytes having gone out.
    if (s.port.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        if (s.LineWentAway(s.port.error())) {
            s.LoseLine();
            return;
        }
        const std::string why = s.port.errorString().toStdString();
        s.port.clearError();
        throw EAfComPortError(why);
    }
    s.FlushPending();
}

std::size_t ComPortDevice::Unsent() const {
    const System& s = *system_;
    return s.port.isOpen() ? static_cast<std::size_t>(s.port.bytesToWrite()) : 0;
}

void ComPortDevice::PurgeTx() {
    System& s = *system_;
    if (s.port.isOpen())
        s.port.clear(QSerialPort::Output);
}

} // namespace kxr::detail
