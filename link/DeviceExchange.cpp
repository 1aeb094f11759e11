#include "DeviceExchange.h"

#include "AfComPort.h"
#include "Application.h"
#include "Label.h"
#include "Protocol.h"
#include "RichEdit.h"
#include "Sleep.h"
#include "TrafficLog.h"

std::string UltimaRisposta;

DeviceExchange::DeviceExchange(TAfComPort& comPort, TrafficLog& log, TLabel& label2, TLabel& label3)
    : comPort_(comPort), log_(log), label2_(label2), label3_(label3) {}

void DeviceExchange::Connect() {
    comPort_.OnDataRecived = [this](TAfComPort* sender, unsigned count) {
        ComPortDataRecived(sender, count);
    };
}

void DeviceExchange::TxComando(const std::string& text) {
    const std::string frame = FrameCommand(text);
    if (frame.empty())
        return;
    // Logged before it is written, without a line break: the reply continues the line.
    log_.Log(frame, clRed);
    comPort_.WriteString(frame);
}

bool DeviceExchange::MessaggioConRisposta(const std::string& query, const std::string& expected) {
    comPort_.PurgeRx();
    comPort_.PurgeTx();
    UltimaRisposta.clear();
    comPort_.WriteString("[" + query + "]");
    // Received data is handed over only while messages are handled, so the reply waits
    // in the driver during the sleep and is taken in, as one block, by the pump.
    Sleep(200);
    Application->ProcessMessages();
    return ReplyMatches(UltimaRisposta, expected);
}

std::string DeviceExchange::PulisceRisposta(const std::string& expected) {
    return ExtractReplyValue(UltimaRisposta, expected);
}

void DeviceExchange::RichiediFirmware() {
    if (MessaggioConRisposta("Firmware?", "Firmware="))
        label2_.SetCaption("Firmware: ver " + PulisceRisposta("Firmware="));
}

void DeviceExchange::RichiediNumeroSeriale() {
    if (MessaggioConRisposta("SerialNo?", "SerialNo="))
        label3_.SetCaption("Serial no.: " + PulisceRisposta("SerialNo="));
}

void DeviceExchange::ComPortDataRecived(TAfComPort*, unsigned) {
    UltimaRisposta = comPort_.ReadString();
    TRichEdit& rtf = log_.View();
    if (rtf.Visible()) {
        log_.Log(UltimaRisposta, clBlue);
        rtf.Refresh();
    }
}
