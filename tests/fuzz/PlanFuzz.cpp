// kxr-check's plan reader (check/PlanReader.cpp) on any file: the input is the plan's text.
//   - Every rejection is std::invalid_argument (exit status 2) with a message of one line
//     without control characters that names the place: "plan.toml:LINE:COLUMN: ...".
//   - Every plan it accepts runs: each step gives a frame for each of its keys that fits the
//     send queue, its timeout and retries are in range, min is not above max, and judging
//     replies by its steps and identity patterns, and reporting the result, neither crash nor
//     throw.
#include "CheckReport.h"
#include "CheckResult.h"
#include "FuzzTarget.h"
#include "KxrKeyboard.h"
#include "PlanReader.h"
#include "Property.h"

#include <kxr/AfComPort.h>

#include <regex>
#include <stdexcept>
#include <typeinfo>

namespace {

void RunPlan(const Plan& plan, const std::string& input) {
    const auto shown = [&] { return ": '" + Printable(input) + "'"; };
    CheckResult result;
    result.port = 3;
    result.plan = plan.name;
    for (int f = 0; f < CheckResult::FieldCount; ++f)
        result.identity[f] = {true, "A0042"};
    const std::string replies[] = {"[Ok]", "[Date=2026-01-15]", "[V=-1.5e3]", "", "[x"};
    for (const PlanStep& step : plan.steps) {
        Require(step.timeoutMs >= 1 && step.timeoutMs <= PlanStep::MaxTimeoutMs,
                [&] { return "a timeout in range" + shown(); });
        Require(step.retries >= 0 && step.retries <= PlanStep::MaxRetries,
                [&] { return "retries in range" + shown(); });
        Require(!step.min || !step.max || *step.min <= *step.max,
                [&] { return "min not above max" + shown(); });
        const std::vector<int> keys = step.keys.empty() ? std::vector<int>{plan.defaultKey}
                                                        : step.keys;
        for (const int key : keys) {
            Require(KxrKeyboard::IndexOfKey(key) >= 0, [&] { return "a key of the keyboard" + shown(); });
            const std::string frame = step.Frame(key);
            Require(frame.size() >= 2 && frame.front() == '[' && frame.back() == ']' &&
                        frame.size() <= static_cast<std::size_t>(kxr::TAfComPort::OutBufSize),
                    [&] { return "a frame that fits the send queue" + shown(); });
            for (const std::string& reply : replies) {
                const StepJudgement judgement = JudgeReply(step, reply, !reply.empty());
                CheckResult::Command command;
                command.frame = frame;
                command.reply = reply;
                command.complete = !reply.empty();
                command.name = step.NameFor(key);
                command.verdict =
                    judgement.passed ? CheckResult::Verdict::Pass : CheckResult::Verdict::Fail;
                command.why = judgement.why;
                command.value = judgement.value;
                result.commands.push_back(command);
            }
            JudgeReply(step, step.reply, true);
        }
    }
    result.AddChecks(plan);
    CheckReport::Text(result);
    CheckReport::Json(result);
}

void Run(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto shown = [&] { return ": '" + Printable(input) + "'"; };
    Plan plan;
    try {
        plan = PlanReader::Read(input, "plan.toml", 13);
    } catch (const std::invalid_argument& e) {
        const std::string message = e.what();
        static const std::regex place(R"(plan\.toml:[1-9][0-9]*:[1-9][0-9]*: .+)");
        Require(std::regex_match(message, place), [&] {
            return "a rejection names its line and column: '" + Printable(message) + "'" + shown();
        });
        Require(!HoldsControl(message), [&] {
            return "a rejection is one line without control characters: '" + Printable(message) +
                   "'" + shown();
        });
        return;
    } catch (const std::exception& e) {
        Require(false, [&] {
            return std::string("only plan errors leave the reader, not ") + typeid(e).name() +
                   " '" + Printable(e.what()) + "'" + shown();
        });
    }
    try {
        RunPlan(plan, input);
    } catch (const std::exception& e) {
        Require(false, [&] {
            return std::string("an accepted plan runs, but ") + typeid(e).name() + " '" +
                   Printable(e.what()) + "'" + shown();
        });
    }
}

const FuzzTarget kTarget{"plan", Run};

} // namespace
