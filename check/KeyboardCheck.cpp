#include "KeyboardCheck.h"

#include "DeviceExchange.h"
#include "DeviceLink.h"
#include "KxrKeyboard.h"
#include "LinkStatus.h"

#include <kxr/AfComPort.h>
#include <kxr/Exceptions.h>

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

KeyboardCheck::KeyboardCheck(const CheckOptions& options, std::ostream& progress,
                             TrafficRecord* record)
    : options_(options), screen_(progress, options.quiet),
      comPort_(std::make_unique<TAfComPort>(nullptr)) {
    // The name the console's component has: it appears in the write error.
    comPort_->SetName("ComPort");
    exchange_ = std::make_unique<DeviceExchange>(*comPort_, nullptr, record);
    // A lost line ends the run: nothing watches for the keyboard to come back.
    link_ =
        std::make_unique<DeviceLink>(*comPort_, *exchange_, screen_, DeviceLink::Recovery::None);
}

KeyboardCheck::~KeyboardCheck() {
    link_.reset();
    exchange_.reset();
    comPort_->Close();
}

bool KeyboardCheck::LineLost() const {
    return link_->Current() == DeviceLink::State::Lost;
}

CheckResult KeyboardCheck::Run() {
    CheckResult result;
    result.waitMs = options_.waitMs;
    const int port = options_.port ? link_->CercaKxrSu(*options_.port) : link_->CercaKxr();
    if (port < 0) {
        result.notFoundText = screen_.NotFoundMessage();
        result.AddChecks(options_);
        return result;
    }
    result.port = port;

    try {
        ReadIdentity(result);
        if (!LineLost())
            SendCommands(result);
        if (LineLost())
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
        // The console's query: [Word?], the reply wait, and the last block tested for
        // [Word=...].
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
        if (LineLost())
            return;
    }
}

void KeyboardCheck::SendCommands(CheckResult& result) {
    for (const std::string& frame : options_.frames) {
        // A write refused whole passes out: nothing of it went out, so it has no entry.
        const DeviceExchange::Answer answer =
            exchange_->Command(frame, options_.waitMs, [this] { return LineLost(); });
        const bool lost = !answer.complete && LineLost();
        result.commands.push_back(
            {frame, answer.reply, answer.complete, lost, lost ? 0 : answer.ms});
        if (lost)
            return;
    }
}

void KeyboardCheck::TellLost(CheckResult& result, std::string why) {
    // The port's messages end in a blank, for the console's error box.
    while (!why.empty() && why.back() == ' ')
        why.pop_back();
    if (comPort_->Active() && !LineLost()) {
        result.lostText = "COM" + std::to_string(result.port) + " could not be written: " + why;
        return;
    }
    result.lostText = LinkStatus::Lost(result.port);
    if (!why.empty())
        result.lostText += " (" + why + ")";
}
