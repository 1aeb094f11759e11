#include "CheckSteps.h"

#include "Confirmation.h"
#include "DeviceExchange.h"
#include "DeviceLink.h"
#include "KxrKeyboard.h"
#include "LinkStatus.h"
#include "Plan.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/ComDevicePath.h>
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

// A step as it runs: a step of the plan, for one key (a keyed step is one per key).
struct Planned {
    const PlanStep* step;
    int key;
    bool keyed;
};

std::vector<Planned> Expand(const Plan& plan) {
    std::vector<Planned> all;
    for (const PlanStep& step : plan.steps) {
        if (step.keys.empty())
            all.push_back({&step, plan.defaultKey, false});
        for (const int key : step.keys)
            all.push_back({&step, key, true});
    }
    return all;
}

// Where one keyboard's run stands.
struct Progress {
    const CheckSteps::Keyboard& keyboard;
    bool ended = false;   // its line went, or could not be written: nothing more is sent
    bool sent = false;    // a step's command is out, its reply being collected
    std::size_t next = 0; // the step to run, or running
    int attempts = 0;     // of the step running
    long long ms = 0;     // the step's earlier tries

    bool LineLost() const { return keyboard.link.Current() == DeviceLink::State::Lost; }

    // The run on this keyboard ends: its line went, or a write was refused (`why`, the port's
    // message).
    void End(std::string why) {
        ended = true;
        CheckResult& result = keyboard.result;
        // The port's messages end in a blank, for the console's error box.
        while (!why.empty() && why.back() == ' ')
            why.pop_back();
        if (keyboard.comPort.Active() && !LineLost()) {
            result.lostText = kxr::ComName(result.port) + " could not be written: " + why;
            return;
        }
        result.lostText = LinkStatus::Lost(result.port);
        if (!why.empty())
            result.lostText += " (" + why + ")";
    }
};

CheckResult::Command Begun(const Planned& planned) {
    CheckResult::Command command;
    command.frame = planned.step->Frame(planned.key);
    command.name = planned.step->NameFor(planned.key);
    if (planned.keyed)
        command.key = planned.key;
    return command;
}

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
                identity.shown = p->keyboard.exchange.ReplyValue(q.reply);
            else if (!exchange.LastBlock().empty())
                identity.shown = exchange.LastBlock();
            if (p->LineLost())
                p->End("");
        }
    }
}

class StepRun {
public:
    StepRun(const std::vector<Planned>& planned, Confirmation* confirm, bool several)
        : planned_(planned), confirm_(confirm), several_(several) {}

    void Run(std::vector<Progress>& all) {
        for (Progress& p : all) {
            if (!p.ended)
                Send(p);
        }
        Application->ProcessMessages();
        for (;;) {
            bool waiting = false;
            for (Progress& p : all) {
                if (!p.sent)
                    continue;
                if (!p.keyboard.exchange.CommandOver() && !p.LineLost()) {
                    waiting = true;
                    continue;
                }
                Take(p);
                waiting = waiting || p.sent;
            }
            if (!waiting)
                break;
            // Every command out has a deadline whose timer ends this wait at the latest.
            Application->HandleMessage();
        }
        for (Progress& p : all)
            SkipRest(p);
    }

private:
    // Sends the command of `p`'s step (again, after a failed try), if a step is left.
    void Send(Progress& p) {
        p.sent = false;
        if (p.next >= planned_.size())
            return;
        const Planned& planned = planned_[p.next];
        try {
            ++p.attempts;
            p.keyboard.exchange.SendCommand(planned.step->Frame(planned.key),
                                            planned.step->timeoutMs);
            p.sent = true;
        } catch (const EAfComPortError& e) {
            // A write refused whole: nothing of it went out. The step ends in error; the
            // reason is the run's.
            CheckResult::Command command = Begun(planned);
            command.attempts = p.attempts - 1;
            command.written = command.attempts > 0;
            command.lost = true;
            command.ms = p.ms;
            command.verdict = CheckResult::Verdict::Error;
            command.why = "could not be sent";
            p.keyboard.result.commands.push_back(command);
            ++p.next;
            p.End(e.Message());
        }
    }

    // `p`'s command is answered, its wait is over, or its line went.
    void Take(Progress& p) {
        const Planned& planned = planned_[p.next];
        const PlanStep& step = *planned.step;
        const DeviceExchange::Answer answer = p.keyboard.exchange.TakeAnswer();
        // A reply complete when the loss was noticed in the same wait keeps its time: the line
        // went after it.
        const bool lost = !answer.complete && p.LineLost();
        CheckResult::Command command = Begun(planned);
        command.reply = answer.reply;
        command.complete = answer.complete;
        command.attempts = p.attempts;
        if (lost) {
            command.lost = true;
            command.ms = p.ms;
            command.verdict = CheckResult::Verdict::Error;
            command.why = "the line was lost";
            Done(p, std::move(command));
            p.sent = false;
            p.End("");
            return;
        }
        StepJudgement judgement = JudgeReply(step, answer.reply, answer.complete);
        if (!judgement.passed && p.attempts <= step.retries && !p.LineLost()) {
            p.ms += answer.ms;
            Send(p);
            return;
        }
        command.ms = p.ms + answer.ms;
        command.value = judgement.value;
        if (judgement.passed && !step.confirm.empty()) {
            command.answer = Ask(p, step.confirm);
            if (!command.answer) {
                judgement.passed = false;
                judgement.why = "no answer";
            } else if (!*command.answer) {
                judgement.passed = false;
                judgement.why = "answered no";
            }
        }
        command.verdict = judgement.passed ? CheckResult::Verdict::Pass : CheckResult::Verdict::Fail;
        command.why = judgement.why;
        Done(p, std::move(command));
        Send(p);
    }

    std::optional<bool> Ask(const Progress& p, const std::string& question) {
        if (!confirm_)
            return std::nullopt;
        return confirm_->Ask(several_ ? kxr::ComName(p.keyboard.result.port) + ": " + question
                                      : question);
    }

    static void Done(Progress& p, CheckResult::Command command) {
        p.keyboard.result.commands.push_back(std::move(command));
        ++p.next;
        p.attempts = 0;
        p.ms = 0;
    }

    // The steps not run because the line went before them.
    void SkipRest(Progress& p) {
        for (; p.next < planned_.size(); ++p.next) {
            CheckResult::Command command = Begun(planned_[p.next]);
            command.written = false;
            command.attempts = 0;
            command.verdict = CheckResult::Verdict::Skipped;
            p.keyboard.result.commands.push_back(std::move(command));
        }
    }

    const std::vector<Planned>& planned_;
    Confirmation* confirm_;
    bool several_;
};

} // namespace

void CheckSteps::Run(const Plan& plan, const std::vector<Keyboard>& keyboards,
                     Confirmation* confirm, const Identified& identified) {
    std::vector<Progress> all;
    for (const Keyboard& keyboard : keyboards) {
        all.push_back({keyboard});
        keyboard.result.plan = plan.name;
        if (keyboard.result.started == std::chrono::system_clock::time_point{})
            keyboard.result.started = std::chrono::system_clock::now();
    }
    ReadIdentity(all);
    if (identified) {
        for (const Progress& p : all) {
            if (!p.ended)
                identified(p.keyboard.result);
        }
    }
    const std::vector<Planned> planned = Expand(plan);
    StepRun(planned, confirm, keyboards.size() > 1).Run(all);
    for (Progress& p : all) {
        // The line may have gone after the last reply came: the run says so.
        if (!p.ended && p.LineLost())
            p.End("");
        p.keyboard.result.AddChecks(plan);
        p.keyboard.result.ended = std::chrono::system_clock::now();
    }
}
