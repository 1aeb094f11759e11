#include "DeviceExchange.h"

#include "KxrKeyboard.h"
#include "Protocol.h"
#include "TrafficLog.h"
#include "TrafficRecord.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Label.h>
#include <kxr/RichEdit.h>
#include <kxr/Sleep.h>
#include <kxr/Timer.h>

#include <chrono>

using namespace kxr;

namespace {
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

std::string UltimaRisposta;

DeviceExchange::DeviceExchange(TAfComPort& comPort, TrafficLog* log, TrafficRecord* record)
    : comPort_(comPort), log_(log), record_(record) {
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
    Write(frame);
}

void DeviceExchange::Write(const std::string& frame) {
    // A frame the port refused (a lost line, a full send queue) never went out: not recorded.
    comPort_.WriteString(frame);
    if (record_)
        record_->Add(TrafficRecord::Direction::Sent, comPort_.ComNumber(), frame);
}

bool DeviceExchange::MessaggioConRisposta(const std::string& query, const std::string& expected) {
    comPort_.PurgeRx();
    comPort_.PurgeTx();
    UltimaRisposta.clear();
    Write("[" + query + "]");
    // Received data is handed over only while messages are handled, so the reply waits in the
    // driver during the sleep and is taken in, as one block, by the pump.
    SleepFor(ReplyWaitMs);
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
    if (record_)
        record_->Add(TrafficRecord::Direction::Received, comPort_.ComNumber(), UltimaRisposta);
    if (log_ && log_->View().Visible()) {
        log_->Log(UltimaRisposta, clBlue);
        log_->View().Refresh();
    }
    if (collecting_)
        Collect(UltimaRisposta);
}

void DeviceExchange::Collect(const std::string& block) {
    if (block.empty())
        return;
    collecting_->reply += block;
    if (block.back() == ']') {
        collecting_->complete = true;
        collecting_->ms = NowMs() - sentAt_;
        // Whatever comes after the block that ended the reply is not part of it.
        collecting_ = nullptr;
    }
}

DeviceExchange::Answer DeviceExchange::Command(const std::string& text, int waitMs,
                                               const std::function<bool()>& lost) {
    comPort_.PurgeRx();
    UltimaRisposta.clear();
    Answer answer;
    sentAt_ = NowMs();
    TxComando(text);
    // Received blocks are handed over only while messages are handled: wait for them, with a
    // timer's message to end the wait.
    collecting_ = &answer;
    bool timedOut = false;
    TTimer deadline(nullptr);
    deadline.SetInterval(waitMs > 0 ? waitMs : 1);
    deadline.OnTimer = [&](TObject*) {
        deadline.SetEnabled(false);
        timedOut = true;
    };
    deadline.SetEnabled(true);
    Application->ProcessMessages();
    while (!answer.complete && !timedOut && !lost())
        Application->HandleMessage();
    collecting_ = nullptr;
    if (!answer.complete)
        answer.ms = NowMs() - sentAt_;
    return answer;
}
