#pragma once

#include <string>

namespace kxr {
class TAfComPort;
class TLabel;
class TObject;
} // namespace kxr
class TrafficLog;

// The last block of bytes read from the port, exactly as received. Replaced whole by every
// data-received event (also with nothing) and emptied by a query before it sends.
extern std::string UltimaRisposta;

// All traffic with the keyboard over the open port: commands sent without waiting, queries
// that wait 200 ms and test the last block received, and the data-received handler that turns
// every arrival into UltimaRisposta and the traffic log. Runs on the user-interface thread only.
class DeviceExchange {
public:
    // Installs ComPortDataRecived as the port's data-received handler for its lifetime.
    // `log` is the traffic log; none for a program without one.
    DeviceExchange(kxr::TAfComPort& comPort, TrafficLog* log);
    ~DeviceExchange();
    DeviceExchange(const DeviceExchange&) = delete;
    DeviceExchange& operator=(const DeviceExchange&) = delete;

    // Frames, logs in red and queues a user command; returns without waiting. The port's write
    // error passes out after the frame was logged.
    void TxComando(const std::string& text);
    // Sends "[" + query + "]" (not logged), sleeps 200 ms, handles waiting messages and tests
    // UltimaRisposta against `expected`. Write errors pass out.
    bool MessaggioConRisposta(const std::string& query, const std::string& expected);
    // The value of the reply that has just passed MessaggioConRisposta for `expected`.
    std::string PulisceRisposta(const std::string& expected);
    // The firmware version and serial number queries; on success the label shows the value.
    void RichiediFirmware(kxr::TLabel& label2);
    void RichiediNumeroSeriale(kxr::TLabel& label3);
    // The port's data-received handler; uses neither argument.
    void ComPortDataRecived(kxr::TObject* sender, unsigned count);

private:
    kxr::TAfComPort& comPort_;
    TrafficLog* log_;
};
