/*
 * Turns command-line options into a plan and decides whether a reply satisfies a step. FromOptions
 * makes one step per command, already framed, while steps of other origin are framed by
 * PlanStep::Frame for each key. JudgeReply then checks completeness, text and numeric range in
 * that order, and the first check that fails supplies the reason. It keeps no state, so a step can
 * be judged again for every retry.
 */
#include "Plan.h"

#include "CheckOptions.h"
#include "ShownText.h"

#include <charconv>

std::string PlanStep::Frame(int key) const {
    // An already framed command is returned as it is, whatever the key, so it is not framed twice.
    return framed ? send : CheckOptions::Frame(send, key);
}

std::string PlanStep::NameFor(int key) const {
    if (name.empty())
        return {};
    return keys.empty() ? name : name + " (key " + std::to_string(key) + ")";
}

bool Plan::AsksThePerson() const {
    for (const PlanStep& step : steps) {
        if (!step.confirm.empty())
            return true;
    }
    return false;
}

Plan Plan::FromOptions(const CheckOptions& options) {
    Plan plan;
    plan.defaultKey = options.key;
    for (const CheckOptions::FieldExpectation& e : options.expectations)
        plan.expect.push_back({e.field, e.value});
    for (const std::string& frame : options.frames) {
        PlanStep step;
        step.send = frame;
        step.framed = true;
        step.timeoutMs = options.waitMs;
        for (const CheckOptions::ReplyExpectation& r : options.replies) {
            // Both sides are framed commands, so they compare directly. The loop runs on after a
            // hit: when two replies name the same command, the last one counts.
            if (r.frame == frame) {
                step.expect = PlanStep::Expect::Exact;
                step.reply = r.reply;
            }
        }
        plan.steps.push_back(std::move(step));
    }
    return plan;
}

std::optional<double> ReplyNumber(const std::string& reply) {
    const auto eq = reply.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    const char* first = reply.data() + eq + 1;
    const char* last = reply.data() + reply.size();
    if (first < last && *first == '+') // from_chars takes no plus sign
        ++first;
    double value = 0;
    // Parsing stops at the first character that cannot continue the number, so "[V=2.10]" gives
    // 2.1 and the bracket needs no trimming.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first)
        return std::nullopt;
    return value;
}

namespace {

std::string Number(double value) {
    char text[32];
    // The shortest form keeps messages brief: a bound of 2024.0 is shown as 2024.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

} // namespace

StepJudgement JudgeReply(const PlanStep& step, const std::string& reply, bool complete) {
    StepJudgement judgement;
    if (!complete) {
        judgement.why = reply.empty() ? "no reply within " + std::to_string(step.timeoutMs) + " ms"
                                      : "no complete reply within " +
                                            std::to_string(step.timeoutMs) + " ms";
        return judgement;
    }
    switch (step.expect) {
    case PlanStep::Expect::Any:
        break;
    case PlanStep::Expect::Exact:
        if (reply != step.reply) {
            judgement.why = "expected " + ShownText(step.reply);
            return judgement;
        }
        break;
    case PlanStep::Expect::Match:
        // A step with Expect::Match must carry a compiled pattern, as the pointer is used without
        // a test.
        if (!step.match->Matches(reply)) {
            judgement.why = "does not match " + ArgumentText(step.match->Pattern());
            return judgement;
        }
        break;
    }
    // The range comes on top of the text check, so a step may have both. Both bounds are
    // inclusive: with min 2024, a reply of 2024 passes and 2023.5 fails.
    if (step.min || step.max) {
        judgement.value = ReplyNumber(reply);
        if (!judgement.value) {
            judgement.why = "no number after \"=\"";
            return judgement;
        }
        if (step.min && *judgement.value < *step.min) {
            judgement.why = Number(*judgement.value) + " is below " + Number(*step.min);
            return judgement;
        }
        if (step.max && *judgement.value > *step.max) {
            judgement.why = Number(*judgement.value) + " is above " + Number(*step.max);
            return judgement;
        }
    }
    judgement.passed = true;
    return judgement;
}
