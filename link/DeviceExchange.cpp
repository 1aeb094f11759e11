#include "DeviceExchange.h"

#include "KxrKeyboard.h"
#include "Protocol.h"
#include "TrafficLog.h"
#include "TrafficRecord.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Sleep.h>
#include <kxr/Timer.h>

#include <chrono>
#include <utility>

using namespace kxr;

namespace {
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

DeviceExchange::DeviceExchange(TAfComPort& comPort, std::string& lastBlock, TrafficLog* log,
                               TrafficRecord* record)
    : comPort_(comPort), log_(log), record_(record), lastBlock_(lastBlock) {
    comPort_.OnDataRecived = [this](TObject*, unsigned) { DataReceived(); };
}

DeviceExchange::~DeviceExchange() {
    // The port may outlive the exchange: its events must not reach it any more.
    comPort_.OnDataRecived = nullptr;
}

void DeviceExchange::Send(const std::string& text) {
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

bool DeviceExchange::Query(const std::string& query, const std::string& expected) {
    Ask(query);
    AwaitReplies();
    return Replied(expected);
}

void DeviceExchange::Ask(const std::string& query) {
    comPort_.PurgeRx();
    comPort_.PurgeTx();
    lastBlock_.clear();
    Write("[" + query + "]");
}

void DeviceExchange::AwaitReplies() {
    // Received data is handed over only while messages are handled, so each reply waits in its
    // driver during the sleep and is taken in, as one block, by the pump.
    SleepFor(KxrKeyboard::ReplyWaitMs);
    Application->ProcessMessages();
}

bool DeviceExchange::Replied(const std::string& expected) const {
    return ReplyMatches(lastBlock_, expected);
}

std::string DeviceExchange::ReplyValue(const std::string& expected) {
    return ExtractReplyValue(lastBlock_, expected);
}

std::optional<std::string> DeviceExchange::ReadFirmware() {
    if (!Query(KxrKeyboard::FirmwareQuery, KxrKeyboard::FirmwareReply))
        return std::nullopt;
    return ReplyValue(KxrKeyboard::FirmwareReply);
}

std::optional<std::string> DeviceExchange::ReadSerialNumber() {
    if (!Query(KxrKeyboard::SerialQuery, KxrKeyboard::SerialReply))
        return std::nullopt;
    return ReplyValue(KxrKeyboard::SerialReply);
}

void DeviceExchange::DataReceived() {
    lastBlock_ = comPort_.ReadString();
    if (record_)
        record_->Add(TrafficRecord::Direction::Received, comPort_.ComNumber(), lastBlock_);
    if (log_ && logReceived_) {
        log_->Log(lastBlock_, clBlue);
        log_->Redraw();
    }
    if (collecting_)
        Collect(lastBlock_);
}

void DeviceExchange::Collect(const std::string& block) {
    if (block.empty())
        return;
    answer_.reply += block;
    if (block.back() == ']') {
        answer_.complete = true;
        answer_.ms = NowMs() - sentAt_;
        // Whatever comes after the block that ended the reply is not part of it.
        collecting_ = false;
    }
}

void DeviceExchange::SendCommand(const std::string& text, int waitMs) {
    comPort_.PurgeRx();
    lastBlock_.clear();
    answer_ = Answer();
    collecting_ = false;
    timedOut_ = false;
    sentAt_ = NowMs();
    Send(text);
    // Received blocks are handed over only while messages are handled: the caller waits for
    // them, and a timer's message ends the wait.
    collecting_ = true;
    if (!deadline_) {
        deadline_ = std::make_unique<TTimer>(nullptr);
        deadline_->OnTimer = [this](TObject*) {
            deadline_->SetEnabled(false);
            timedOut_ = true;
        };
    }
    deadline_->SetEnabled(false);
    deadline_->SetInterval(waitMs > 0 ? waitMs : 1);
    deadline_->SetEnabled(true);
}

DeviceExchange::Answer DeviceExchange::TakeAnswer() {
    collecting_ = false;
    if (deadline_)
        deadline_->SetEnabled(false);
    if (!answer_.complete)
        answer_.ms = NowMs() - sentAt_;
    return std::move(answer_);
}
