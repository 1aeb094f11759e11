#include "KeyboardCheck.h"

#include "DeviceExchange.h"
#include "DeviceSearch.h"
#include "KxrKeyboard.h"
#include "LinkWatch.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Exceptions.h>
#include <kxr/Timer.h>

using namespace kxr;

namespace {

struct IdentityQuery {
    CheckResult::Field field;
    const char* query;
    const char* reply;
};
// In the order of the report.
constexpr IdentityQuery kIdentity[] = {
    {CheckResult::Model, KxrKeyboard::ModelQuery, KxrKeyboard::ModelReply},
    {CheckResult::Firmware, KxrKeyboard::FirmwareQuery, KxrKeyboard::FirmwareReply},
    {CheckResult::Date, KxrKeyboard::DateQuery, KxrKeyboard::DateReply},
    {CheckResult::Serial, KxrKeyboard::SerialQuery, KxrKeyboard::SerialReply},
};

} // namespace

KeyboardCheck::KeyboardCheck(const CheckOptions& options, std::ostream& progress)
    : options_(options), screen_(progress, options.quiet),
      comPort_(std::make_unique<TAfComPort>(nullptr)) {
    // The name the console's component has: it appears in the write error.
    comPort_->SetName("ComPort");
    exchange_ = std::make_unique<DeviceExchange>(*comPort_, nullptr);
    // The exchange keeps the last block for its queries; a command's reply may come in several.
    comPort_->OnDataRecived = [this](TObject* sender, unsigned count) {
        exchange_->ComPortDataRecived(sender, count);
        OnData();
    };
    search_ = std::make_unique<DeviceSearch>(*comPort_, *exchange_, screen_);
}

KeyboardCheck::~KeyboardCheck() {
    comPort_->OnLineLost = nullptr;
    search_.reset();
    exchange_.reset();
    comPort_->Close();
}

CheckResult KeyboardCheck::Run() {
    CheckResult result;
    result.waitMs = options_.waitMs;
    const int port = options_.port ? search_->CercaKxrSu(*options_.port) : search_->CercaKxr();
    if (port < 0) {
        result.notFoundText = screen_.NotFoundMessage();
        result.AddChecks(options_);
        return result;
    }
    result.port = port;
    // Only the keyboard's own line counts: a port that went while it was probed was not it.
    comPort_->OnLineLost = [this](TObject*) { lineLost_ = true; };

    try {
        ReadIdentity(result);
        if (!lineLost_)
            SendCommands(result);
        if (lineLost_)
            TellLost(result, "");
    } catch (const EAfComPortError& e) {
        // A write refused: the line is gone, or the send queue had no room for the frame.
        TellLost(result, e.Message());
    }
    result.AddChecks(options_);
    return result;
}

void KeyboardCheck::ReadIdentity(CheckResult& result) {
    for (const IdentityQuery& q : kIdentity) {
        CheckResult::Identity& identity = result.identity[q.field];
        identity.asked = true;
        // The console's query: [Word?], 200 ms, and the last block tested for [Word=...].
        bool matched = false;
        try {
            matched = exchange_->MessaggioConRisposta(q.query, q.reply);
        } catch (...) {
            identity.asked = false; // refused: it never went out
            throw;
        }
        if (matched)
            identity.shown = exchange_->PulisceRisposta(q.reply);
        else if (!UltimaRisposta.empty())
            identity.shown = UltimaRisposta;
        if (lineLost_)
            return;
    }
}

void KeyboardCheck::SendCommands(CheckResult& result) {
    for (const std::string& frame : options_.frames) {
        // What is still waiting is an earlier reply's tail or noise, not this command's reply.
        comPort_->PurgeRx();
        UltimaRisposta.clear();
        result.commands.push_back({frame, "", false, false, 0});
        CheckResult::Command& command = result.commands.back();
        collecting_ = &command;
        sent_ = Clock::now();
        try {
            exchange_->TxComando(frame);
        } catch (...) {
            // Refused whole: nothing of it went out.
            collecting_ = nullptr;
            result.commands.pop_back();
            throw;
        }
        Collect(command);
        collecting_ = nullptr;
        if (lineLost_) {
            command.lost = true;
            return;
        }
    }
}

void KeyboardCheck::Collect(CheckResult::Command& command) {
    // Received blocks are handed over only while messages are handled: wait for them, with a
    // timer's message to end the wait.
    bool timedOut = false;
    TTimer deadline(nullptr);
    deadline.SetInterval(options_.waitMs > 0 ? options_.waitMs : 1);
    deadline.OnTimer = [&](TObject*) {
        deadline.SetEnabled(false);
        timedOut = true;
    };
    deadline.SetEnabled(true);
    Application->ProcessMessages();
    while (!command.complete && !lineLost_ && !timedOut)
        Application->HandleMessage();
    if (!command.complete && !lineLost_)
        command.ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent_).count();
}

void KeyboardCheck::OnData() {
    if (!collecting_ || UltimaRisposta.empty())
        return;
    CheckResult::Command& command = *collecting_;
    command.reply += UltimaRisposta;
    if (UltimaRisposta.back() == ']') {
        command.complete = true;
        command.ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent_).count();
        // Whatever comes after the block that ended the reply is not part of it.
        collecting_ = nullptr;
    }
}

void KeyboardCheck::TellLost(CheckResult& result, std::string why) {
    // The port's messages end in a blank, for the console's error box.
    while (!why.empty() && why.back() == ' ')
        why.pop_back();
    if (comPort_->Active() && !lineLost_) {
        result.lostText = "COM" + std::to_string(result.port) + " could not be written: " + why;
        return;
    }
    result.lostText = LinkWatch::LostText(result.port);
    if (!why.empty())
        result.lostText += " (" + why + ")";
}
