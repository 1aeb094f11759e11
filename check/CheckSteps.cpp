#include "CheckSteps.h"

#include "DeviceExchange.h"
#include "DeviceLink.h"
#include "KxrKeyboard.h"
#include "LinkStatus.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Exceptions.h>

#include <string>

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

// Where one keyboard's check stands.
struct Progress {
    const CheckSteps::Keyboard& keyboard;
    bool ended = false;   // its line went, or could not be written: nothing more is sent
    bool sent = false;    // a command is out, its reply being collected
    std::size_t next = 0; // the command to send next

    bool LineLost() const { return keyboard.link.Current() == DeviceLink::State::Lost; }

    // The check of this keyboard ends: its line went, or a write was refused (`why`, the
    // port's message).
    void End(std::string why) {
        ended = true;
        CheckResult& result = keyboard.result;
        // The port's messages end in a blank, for the console's error box.
        while (!why.empty() && why.back() == ' ')
            why.pop_back();
        if (keyboard.comPort.Active() && !LineLost()) {
            result.lostText = "COM" + std::to_string(result.port) + " could not be written: " + why;
            return;
        }
        result.lostText = LinkStatus::Lost(result.port);
        if (!why.empty())
            result.lostText += " (" + why + ")";
    }
};

void ReadIdentity(std::vector<Progress>& all) {
    for (const IdentityQuery& q : kIdentity) {
        std::vector<Progress*> asked;
        for (Progress& p : all) {
            if (p.ended)
                continue;
            CheckResult::Identity& identity = p.keyboard.result.identity[q.field];
            identity.asked = true;
            try {
                p.keyboard.exchange.Ask(q.query);
                asked.push_back(&p);
            } catch (const EAfComPortError& e) {
                identity.asked = false; // refused: it never went out
                p.End(e.Message());
            }
        }
        if (asked.empty())
            return;
        // The console's query, on every keyboard with the one wait: [Word?], the reply wait,
        // and each port's last block tested for [Word=...].
        DeviceExchange::AwaitReplies();
        for (Progress* p : asked) {
            const DeviceExchange& exchange = p->keyboard.exchange;
            CheckResult::Identity& identity = p->keyboard.result.identity[q.field];
            if (exchange.Replied(q.reply))
                identity.shown = p->keyboard.exchange.PulisceRisposta(q.reply);
            else if (!exchange.LastBlock().empty())
                identity.shown = exchange.LastBlock();
            if (p->LineLost())
                p->End("");
        }
    }
}

// Sends `p`'s next command, if any is left.
void SendNext(Progress& p, const CheckOptions& options) {
    p.sent = false;
    if (p.next >= options.frames.size())
        return;
    try {
        p.keyboard.exchange.SendCommand(options.frames[p.next], options.waitMs);
        p.sent = true;
    } catch (const EAfComPortError& e) {
        // A write refused whole: nothing of it went out, so it has no entry.
        p.End(e.Message());
    }
}

void SendCommands(std::vector<Progress>& all, const CheckOptions& options) {
    for (Progress& p : all) {
        if (!p.ended)
            SendNext(p, options);
    }
    Application->ProcessMessages();
    for (;;) {
        bool waiting = false;
        for (Progress& p : all) {
            if (!p.sent)
                continue;
            const bool lineLost = p.LineLost();
            if (!p.keyboard.exchange.CommandOver() && !lineLost) {
                waiting = true;
                continue;
            }
            const DeviceExchange::Answer answer = p.keyboard.exchange.TakeAnswer();
            const bool lost = !answer.complete && lineLost;
            p.keyboard.result.commands.push_back({options.frames[p.next], answer.reply,
                                                  answer.complete, lost, lost ? 0 : answer.ms});
            ++p.next;
            if (lost) {
                p.sent = false;
                p.End("");
                continue;
            }
            SendNext(p, options);
            waiting = waiting || p.sent;
        }
        if (!waiting)
            return;
        // Every command out has a deadline whose timer ends this wait at the latest.
        Application->HandleMessage();
    }
}

} // namespace

void CheckSteps::Run(const CheckOptions& options, const std::vector<Keyboard>& keyboards) {
    std::vector<Progress> all;
    for (const Keyboard& keyboard : keyboards)
        all.push_back({keyboard});
    ReadIdentity(all);
    SendCommands(all, options);
    for (Progress& p : all) {
        if (!p.ended && p.LineLost())
            p.End("");
        p.keyboard.result.AddChecks(options);
    }
}
