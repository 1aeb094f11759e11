#pragma once

#include <string>

class TAfComPort;
class TLabel;
class TrafficLog;

// The last block of bytes read from the port, exactly as received. Replaced whole by
// every data-received event (also with nothing) and emptied by a query before it sends.
extern std::string UltimaRisposta;

// All traffic with the keyboard over the open port: commands sent without waiting,
// queries that wait 200 ms and test the last block received, and the data-received
// handler that turns every arrival into UltimaRisposta and the traffic log.
// Runs on the user-interface thread only.
class DeviceExchange {
public:
    // `label2` shows the firmware version, `label3` the serial number.
    DeviceExchange(TAfComPort& comPort, TrafficLog& log, TLabel& label2, TLabel& label3);

    // Frames, logs in red and queues a user command; returns without waiting.
    // The port's write error passes out after the frame was logged.
    void TxComando(const std::string& text);
    // Sends "[" + query + "]" (not logged), sleeps 200 ms, handles waiting messages and
    // tests UltimaRisposta against `expected`. Write errors pass out.
    bool MessaggioConRisposta(const std::string& query, const std::string& expected);
    // The value of the reply that has just passed MessaggioConRisposta for `expected`.
    std::string PulisceRisposta(const std::string& expected);
    void RichiediFirmware();
    void RichiediNumeroSeriale();
    // The port's OnDataRecived handler; uses neither argument.
    void ComPortDataRecived(TAfComPort* sender, unsigned count);

    // Installs ComPortDataRecived as the port's data-received handler.
    void Connect();

private:
    TAfComPort& comPort_;
    TrafficLog& log_;
    TLabel& label2_;
    TLabel& label3_;
};
