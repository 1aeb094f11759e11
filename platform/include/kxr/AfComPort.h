#pragma once

#include <kxr/Component.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kxr {

class HolderSnapshot;

// Sender and the number of bytes waiting when the event is handled (may be 0).
using TAfCPTDataReceivedEvent = std::function<void(TObject* Sender, unsigned Count)>;

// The serial port component: one COM port, opened with fixed line settings (115200 bit/s,
// 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS raised, binary).
//
// Delivery of received data: OnDataRecived runs on the user-interface thread and only while
// that thread handles messages (main loop, modal loop, ProcessMessages), never during
// SleepFor. One event at a time: a handler is never entered again while it runs. Arrivals that
// come while no message is handled are announced together, by one event. Bytes left unread
// (they came while a handler ran, or the handler did not read them) are announced again after
// QuietMs without any arrival. An announcement whose bytes a handler has read already is
// dropped: an event never finds nothing unless a receive purge took the bytes. While data keeps
// coming in small blocks (an event of fewer than BreathBelow bytes begins within FloodGapMs of
// the end of the one before), the thread rests BreathMs after the event, handling nothing, so
// that the next one takes in one block what came meanwhile: a keyboard that writes a byte at
// a time would otherwise wake the program for every byte, and each waking costs more than the
// byte.
//
// Sending: WriteString copies into a send queue of OutBufSize bytes and returns at once; the
// bytes leave while the caller goes on (also while it sleeps).
//
// A lost line (device unplugged, adapter pulled, the other end closed): from the moment the
// system tells, the port counts as closed (Active false, writes refused); OnLineLost runs once,
// from the message loop, unless Close or Open came first. The bytes that came before the loss
// are data like any other: events already on their way run, and ReadString returns what is
// still unread until the port is closed or opened again.
//
// These rules are written once here; each system provides only the device beneath them.
class TAfComPort : public TComponent {
public:
    // The receive queue: at most this many bytes wait in the component. An event finds at most
    // as many; the rest waits in the system, which holds the sender back, and comes with the
    // next event.
    static constexpr int InBufSize = 4096;
    static constexpr int OutBufSize = 2048;
    // Unread bytes are announced again after this much time without an arrival.
    static constexpr int QuietMs = 200;
    // The rest between two events while small blocks keep coming, and what that means.
    static constexpr int BreathMs = 1;
    static constexpr int FloodGapMs = 2;
    static constexpr unsigned BreathBelow = InBufSize / 4;

    explicit TAfComPort(TComponent* owner);
    ~TAfComPort() override;

    std::uint16_t ComNumber() const { return comNumber_; }
    // Same number: nothing. Closed port: recorded for the next Open. Open port: closes, records
    // the number and opens again.
    void SetComNumber(std::uint16_t number);

    // Opens the device of ComNumber for reading and writing, not shared, with the line
    // settings. Already open: nothing. Failure: EAfComPortCoreError, port left closed. Who holds
    // a port in use is looked up in `holders` when given (a program that opens many ports in one
    // go looks once for all), else looked at now.
    void Open(const HolderSnapshot* holders = nullptr);
    // Drops what is not yet sent or read and closes; no event of this port runs after it, not
    // even the news of a line lost before it. Closed port: nothing. Never raises.
    void Close();
    bool Active() const;

    // Drops every byte waiting to be read. Does not withdraw an event already on its way.
    void PurgeRx();
    // Drops every byte still waiting to be sent.
    void PurgeTx();

    // Queues `text` whole and returns at once; an empty text writes nothing. Raises
    // EAfComPortError "Write data error [requested: %d, free: %d] - <Name> " when the free
    // room of the send queue is smaller than the text (a closed port has no room).
    void WriteString(const std::string& text);
    // Everything waiting to be read at this moment, without waiting for more; empty when
    // nothing waits or the port is closed. After a lost line: what came before the loss.
    std::string ReadString();
    // Free room in the send queue; 0 when the port is not open.
    int OutFree() const;

    TAfCPTDataReceivedEvent OnDataRecived;
    // The line went away while open (device unplugged, adapter pulled, the other end closed):
    // the component has let the system's port go and counts as closed (Active false, writes
    // refused). Runs once, on the user-interface thread, from the message loop; never after
    // Close or an Open.
    TNotifyEvent OnLineLost;

    // Where port numbers lead to devices: by default ComDevicePath; tests set their own. An
    // empty function restores the default.
    using DeviceResolver = std::function<std::optional<std::string>(int number)>;
    static void SetDeviceResolver(DeviceResolver resolver);
    // The device that opening port `number` opens, if any.
    static std::optional<std::string> ResolveDevice(int number);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint16_t comNumber_ = 0;
};

} // namespace kxr
