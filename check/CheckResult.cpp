/*
 * Judges one keyboard's test from what came back. AddChecks compares identity values, and for a
 * command-line plan the replies, with what was expected and appends the outcomes to `checks`;
 * AddScanCheck appends one more. ExitStatus, ResultWord and FailedStep store nothing: they work
 * out their answer from the port, the lost text, `commands` and `checks` at each call, so an
 * answer taken before the comparisons are added can differ from a later one.
 */
#include "CheckResult.h"

#include "CheckOptions.h"
#include "KxrKeyboard.h"
#include "Plan.h"
#include "ShownText.h"

namespace {
// In the order of Field, which indexes it; a new field without a label here would give a null
// pointer.
constexpr const char* kLabels[CheckResult::FieldCount] = {"Model", "Firmware", "Date",
                                                          KxrKeyboard::SerialLabel};
} // namespace

// The pointer reaches into the list that FieldNames returns by reference, and that list must keep
// the order of Field.
const char* CheckResult::FieldName(Field field) {
    return CheckOptions::FieldNames()[field].c_str();
}

const char* CheckResult::FieldLabel(Field field) {
    return kLabels[field];
}

const char* CheckResult::VerdictWord(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Fail:
        return "fail";
    case Verdict::Error:
        return "error";
    case Verdict::Skipped:
        return "skipped";
    }
    return "error";
}

std::string CheckResult::Check::Failure() const {
    if (scanned) {
        // The scanner's text is the terminal's, the keyboard's bytes are not.
        return "scanned " + ArgumentText(expected) + ", the keyboard says " +
               (actual ? ShownText(*actual) : std::string("nothing"));
    }
    // A pattern is the plan's text (UTF-8), the keyboard's bytes are not.
    const std::string wanted = pattern ? "expected to match \"" + ArgumentText(expected) + "\""
                                       : "expected \"" + ShownText(expected) + "\"";
    // "not sent" is for a command check with index -1. A field without a value and a sent command
    // without a reply both read "got no reply".
    std::string came;
    if (actual)
        came = "got \"" + ShownText(*actual) + "\"";
    else
        came = field.empty() && commandIndex < 0 ? "not sent" : "got no reply";
    return wanted + ", " + came;
}

void CheckResult::AddScanCheck(const std::string& scanned) {
    Check check;
    check.field = FieldName(Serial);
    check.expected = scanned;
    check.scanned = true;
    check.actual = identity[Serial].shown;
    // An empty optional equals no string, so the check fails when the keyboard gave no serial
    // number.
    check.ok = check.actual == scanned;
    checks.push_back(check);
}

void CheckResult::AddChecks(const CheckOptions& options) {
    AddChecks(Plan::FromOptions(options));
}

void CheckResult::AddChecks(const Plan& plan) {
    const auto value = [this](const std::string& field) -> std::optional<std::string> {
        for (int f = 0; f < FieldCount; ++f) {
            if (field == FieldName(Field(f)))
                return identity[f].shown;
        }
        return std::nullopt;
    };
    for (const Plan::FieldExpectation& expect : plan.expect) {
        Check check;
        check.field = expect.field;
        check.expected = expect.value;
        check.actual = value(expect.field);
        check.ok = check.actual == check.expected;
        checks.push_back(check);
    }
    for (const Plan::FieldMatch& match : plan.match) {
        Check check;
        check.field = match.field;
        check.expected = match.pattern->Pattern();
        check.pattern = true;
        check.actual = value(match.field);
        check.ok = check.actual && match.pattern->Matches(*check.actual);
        checks.push_back(check);
    }
    // A plan file's steps carry their own verdicts; the command line's --reply is told as a
    // check below the command.
    if (plan.FromFile())
        return;
    // If X, Y, X are sent and both X steps expect a reply, the first records checks for indices 0
    // and 2 and the second is passed over. The reply expected is then the first one's.
    std::vector<std::string> checked;
    for (const PlanStep& step : plan.steps) {
        if (step.expect != PlanStep::Expect::Exact)
            continue;
        const std::string frame = step.Frame(plan.defaultKey);
        // A command listed twice is checked each time it went out, once.
        bool seen = false;
        for (const std::string& f : checked)
            seen = seen || f == frame;
        if (seen)
            continue;
        checked.push_back(frame);
        bool sent = false;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (commands[i].frame != frame || !commands[i].written)
                continue;
            sent = true;
            Check check;
            check.frame = frame;
            check.commandIndex = static_cast<int>(i);
            check.expected = step.reply;
            // An empty reply is kept as none, so that Failure says "got no reply" instead of
            // quoting nothing.
            if (!commands[i].reply.empty())
                check.actual = commands[i].reply;
            check.ok = check.actual == check.expected;
            checks.push_back(check);
        }
        if (!sent) // the run ended before the command went out
            checks.push_back({"", frame, -1, step.reply, std::nullopt, false});
    }
}

CheckResult::Status CheckResult::ExitStatus() const {
    if (!Found())
        return NotFound;
    // Comes before the steps: a run with a failed step and then a lost line is Lost (4), not
    // Failed (1).
    if (LineLost())
        return Lost;
    for (const Command& command : commands) {
        if (command.verdict == Verdict::Skipped)
            continue;
        // `verdict` starts as Pass, so an incomplete command that was never judged still fails
        // here.
        if (!command.complete || command.verdict != Verdict::Pass)
            return Failed;
    }
    for (const Check& check : checks) {
        if (!check.ok)
            return Failed;
    }
    return Passed;
}

// Looks at identity checks, then steps, then command checks, so a wrong model is named rather than
// a failed step.
std::string CheckResult::FailedStep() const {
    for (const Check& check : checks) {
        if (!check.ok && !check.field.empty())
            return check.field;
    }
    for (const Command& command : commands) {
        if (command.verdict == Verdict::Fail || command.verdict == Verdict::Error ||
            (command.verdict == Verdict::Pass && !command.complete))
            return command.name.empty() ? ShownText(command.frame) : ArgumentText(command.name);
    }
    for (const Check& check : checks) {
        if (!check.ok)
            return ShownText(check.frame);
    }
    return {};
}

std::string CheckResult::ResultWord() const {
    switch (ExitStatus()) {
    case Passed:
        return "pass";
    case Failed:
        return "fail";
    case NotFound:
        return "not found";
    case Lost:
        return "lost";
    // ExitStatus does not return these two. They are listed in place of a default case, so a
    // compiler can warn when a new Status is left out.
    case BadUsage:
    case Unreported:
        break;
    }
    return "error";
}
