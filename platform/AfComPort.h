#pragma once

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TAfComPort;

// Sender and the number of bytes waiting when the event is handled (may be 0).
using TAfCPTDataReceivedEvent = std::function<void(TAfComPort* sender, unsigned count)>;

// The serial port component: one COM port, opened with fixed line settings (115200 bit/s,
// 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS raised, binary).
//
// Delivery of received data: OnDataRecived runs on the user-interface thread and only
// while that thread handles messages (main loop, modal loop, ProcessMessages), never
// during Sleep. One event at a time: a handler is never entered again while it runs.
// Bytes that nobody announced (they came while a handler ran) are announced after
// 200 ms without any port event.
//
// Sending: WriteString copies into a send queue of OutBufSize (2048) bytes and returns at
// once; the bytes leave at once too, so they are on the line while the caller sleeps.
class TAfComPort : public QObject {
    Q_OBJECT
public:
    static constexpr int InBufSize = 4096;
    static constexpr int OutBufSize = 2048;

    using DeviceResolver = std::function<std::optional<std::string>(int number)>;

    explicit TAfComPort(QObject* parent = nullptr);
    ~TAfComPort() override;

    // The component's name, as it appears in its error messages.
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    std::uint16_t ComNumber() const { return comNumber_; }
    // Same number: nothing. Closed port: recorded for the next Open. Open port: closes,
    // records the number and opens again.
    void SetComNumber(std::uint16_t number);

    // Opens the device of ComNumber for reading and writing, not shared, with the line
    // settings. Already open: nothing. Failure: EAfComPortCoreError, port left closed.
    void Open();
    // Drops what is not yet sent or read and closes; no event of this port runs after it.
    // Closed port: nothing. Never raises.
    void Close();
    bool Active() const { return open_; }

    // Drops every byte waiting to be read. Does not touch an event already being handled.
    void PurgeRx();
    // Drops every byte still waiting to be sent.
    void PurgeTx();

    // Queues `text` whole and returns at once; an empty text writes nothing. Raises
    // EAfComPortError "Write data error [requested: %d, free: %d] - ComPort " when the free
    // room of the send queue is smaller than the text (a closed port has no room).
    void WriteString(const std::string& text);
    // Everything waiting to be read at this moment, without waiting for more; empty when
    // nothing waits or the port is not open.
    std::string ReadString();

    // Free room in the send queue.
    int OutFree() const;

    TAfCPTDataReceivedEvent OnDataRecived;

    // Where port numbers lead to devices. By default ComDevicePath; tests set their own.
    // An empty function restores the default.
    static void SetDeviceResolver(DeviceResolver resolver);

private:
    void OnReadyRead();
    void OnErrorOccurred(QSerialPort::SerialPortError error);
    void OnQuietTimeout();
    void Deliver();
    void FlushPending();
    void LineVanished();
    void MarkDead();
    void ReleaseDevice();

    std::string name_ = "ComPort";
    std::uint16_t comNumber_ = 0;
    bool open_ = false;
    // The device went away while open: the component stays open, reads give nothing and
    // writes only fill the send queue, as on a line that no longer takes bytes.
    bool dead_ = false;
    int deadQueued_ = 0;
    bool delivering_ = false;
    QSerialPort port_;
    QTimer quiet_;
};
