#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace kxr {
class HolderSnapshot;
}

namespace kxr::detail {

// The system's side of the serial component: one device, opened with the line settings, bytes
// in and out, and news of arrivals and of a line that went away. It does the system calls and
// nothing else; the rules that the program sees (the opening counter, one event at a time, the
// quiet time, the send queue's limit and its error, what a lost line does) are TAfComPort's,
// written once in core/AfComPort.cpp. One definition per system: ui/qt/ComPortDevice_qt.cpp
// (QSerialPort on Linux), ui/win32/ComPortDevice_win32.cpp (the Win32 comm API).
class ComPortDevice {
public:
    // News for the component, each with the number of the opening it belongs to (the number
    // given to Open). It comes on the thread that opened the device, only while that thread
    // handles messages, and may come late: after Close, or after the next Open.
    struct News {
        // Bytes came in. Arrivals close together may be told once.
        std::function<void(unsigned opening)> arrived;
        // The line went away (unplugged, the other end closed) and the device has let the
        // system's port go. Told once per opening.
        std::function<void(unsigned opening)> gone;
    };

    explicit ComPortDevice(News news);
    ~ComPortDevice();
    ComPortDevice(const ComPortDevice&) = delete;
    ComPortDevice& operator=(const ComPortDevice&) = delete;

    // Opens `path` for reading and writing, not shared, with the line settings (115200 bit/s,
    // 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS raised, binary).
    // `where` names the port in messages ("COM3 (/dev/ttyUSB0)"). A failure throws
    // EAfComPortCoreError and leaves the device closed; who holds a device in use comes from
    // `holders` when given (where the system tells).
    void Open(const std::string& path, const std::string& where, unsigned opening,
              const HolderSnapshot* holders);
    // Drops what is unsent and unread, stops and releases the port. Returns at once: nothing
    // waits for a time-out. Closed: nothing.
    void Close();
    // The line went away, as noticed on whatever thread noticed it; from then on nothing is
    // sent or received.
    bool Gone() const;

    // Everything received and not yet read, in order, without waiting for more; after the line
    // went away, what came before it. The device takes in at most TAfComPort::InBufSize unread
    // bytes: more wait in the system until a read makes room.
    std::string Read();
    // How many bytes Read would return now, as far as the device has taken them in.
    std::size_t Unread() const;
    // Bytes arrived since the last Read. A purge is not a read: what it dropped still counts.
    bool Fresh() const;
    // Drops what was received and not yet read.
    void PurgeRx();

    // Hands the bytes on; they leave in order while the caller goes on. Bytes that the system
    // refuses at once throw EAfComPortError with its reason.
    void Write(const std::string& bytes);
    // Bytes written and not yet taken by the system: those keep their room in the send queue.
    std::size_t Unsent() const;
    // Drops what is not yet sent.
    void PurgeTx();

private:
    struct System;
    std::unique_ptr<System> system_;
};

} // namespace kxr::detail
