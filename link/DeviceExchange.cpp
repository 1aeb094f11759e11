#include "DeviceExchange.h"

#include "KxrKeyboard.h"
#include "Protocol.h"
#include "TrafficLog.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Label.h>
#include <kxr/RichEdit.h>
#include <kxr/Sleep.h>

using namespace kxr;

std::string UltimaRisposta;

DeviceExchange::DeviceExchange(TAfComPort& comPort, TrafficLog* log)
    : comPort_(comPort), log_(log) {
    comPort_.OnDataRecived = [this](TObject* sender, unsigned count) {
        ComPortDataRecived(sender, count);
    };
}

DeviceExchange::~DeviceExchange() {
    // The port may outlive the exchange: its events must not reach it any more.
    comPort_.OnDataRecived = nullptr;
}

void DeviceExchange::TxComando(const std::string& text) {
    const std::string frame = FrameCommand(text);
    if (frame.empty())
        return;
    // Logged before it is written, without a line break: the reply continues the line.
    if (log_)
        log_->Log(frame, clRed);
    comPort_.WriteString(frame);
}

bool DeviceExchange::MessaggioConRisposta(const std::string& query, const std::string& expected) {
    comPort_.PurgeRx();
    comPort_.PurgeTx();
    UltimaRisposta.clear();
    comPort_.WriteString("[" + query + "]");
    // Received data is handed over only while messages are handled, so the reply waits in the
    // driver during the sleep and is taken in, as one block, by the pump.
    SleepFor(200);
    Application->ProcessMessages();
    return ReplyMatches(UltimaRisposta, expected);
}

std::string DeviceExchange::PulisceRisposta(const std::string& expected) {
    return ExtractReplyValue(UltimaRisposta, expected);
}

void DeviceExchange::RichiediFirmware(TLabel& label2) {
    if (MessaggioConRisposta(KxrKeyboard::FirmwareQuery, KxrKeyboard::FirmwareReply))
        label2.SetCaption("Firmware: ver " + PulisceRisposta(KxrKeyboard::FirmwareReply));
}

void DeviceExchange::RichiediNumeroSeriale(TLabel& label3) {
    if (MessaggioConRisposta(KxrKeyboard::SerialQuery, KxrKeyboard::SerialReply))
        label3.SetCaption("Serial no.: " + PulisceRisposta(KxrKeyboard::SerialReply));
}

void DeviceExchange::ComPortDataRecived(TObject*, unsigned) {
    UltimaRisposta = comPort_.ReadString();
    if (log_ && log_->View().Visible()) {
        log_->Log(UltimaRisposta, clBlue);
        log_->View().Refresh();
    }
}
