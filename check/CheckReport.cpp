/*
 * Turns a CheckResult into text for a person or one JSON object for a program, without changing
 * it. The text forms are cuts of one routine, Part, which puts failed checks under the lines they
 * concern and gathers the rest at the end. A result with a plan name gets verdict lines and a
 * closing outcome; one without gets bare exchanges. Keyboard bytes go through ShownText for the
 * person and Utf8Text for JSON, while plan and step names are UTF-8 already and go into the JSON
 * as they are.
 */
#include "CheckReport.h"

#include "CheckResult.h"
#include "JsonWriter.h"
#include "LinkStatus.h"
#include "ReportTime.h"
#include "ShownText.h"

#include <kxr/ComDevicePath.h>

#include <vector>

namespace {

// Failure() of a scanned check starts with its own subject, so no field name goes before it. Other
// checks are named by their field, or by their frame when the field is empty: "Check failed: model
// expected "A", got "B"".
std::string FailedLine(const CheckResult::Check& check) {
    if (check.scanned)
        return "Check failed: " + check.Failure() + "\n";
    return "Check failed: " + (check.field.empty() ? ShownText(check.frame) : check.field) + " " +
           check.Failure() + "\n";
}

// What came for a command, as its line shows it: "[Led+Al] -> [Ok]".
std::string Exchanged(const CheckResult::Command& command, int waitMs) {
    // A complete reply is told alone, even if the line went afterwards. Otherwise what did arrive
    // comes first and the cause in brackets after it, so a partial reply still shows in the
    // report.
    std::string line = ShownText(command.frame) + " -> ";
    if (command.complete)
        return line + ShownText(command.reply);
    if (!command.reply.empty())
        line += ShownText(command.reply) + " ";
    if (command.lost)
        return line + "(line lost)";
    // The run's judgement says how long it waited; a result put together by hand may lack it.
    if (!command.why.empty())
        return line + "(" + command.why + ")";
    return line + (command.reply.empty() ? "(no reply" : "(no complete reply") + " within " +
           std::to_string(waitMs) + " ms)";
}

// A step's line in a plan's report: its verdict, name, command and reply, time, and what failed.
std::string StepLine(const CheckResult::Command& step, int waitMs) {
    std::string verdict = CheckResult::VerdictWord(step.verdict);
    if (step.verdict == CheckResult::Verdict::Fail)
        verdict = "FAIL";
    // The longest word, "skipped", has 7 letters, so 8 leaves one blank after it and lines up what
    // follows.
    verdict.resize(8, ' ');
    // A step without a name of its own is named by its command, which the line shows anyway.
    std::string line = verdict + (step.name.empty() ? "" : ArgumentText(step.name) + ": ");
    if (step.verdict == CheckResult::Verdict::Skipped)
        return line + ShownText(step.frame) + "\n";
    // A step refused on a retry was written before, so it goes through Exchanged and reads "(line
    // lost)"; one refused at its first try is "(not sent)".
    line += step.written ? Exchanged(step, waitMs) : ShownText(step.frame) + " (not sent)";
    std::string details = std::to_string(step.ms) + " ms";
    if (step.attempts > 1)
        details += ", " + std::to_string(step.attempts) + " tries";
    if (step.value) {
        char number[32];
        // %g keeps six significant digits and drops trailing zeros: 4.50 becomes "4.5", 1234567
        // becomes "1.23457e+06". 32 bytes hold any double in this form.
        std::snprintf(number, sizeof number, "%g", *step.value);
        details += std::string(", value ") + number;
    }
    if (step.answer)
        details += *step.answer ? ", answered yes" : ", answered no";
    line += " (" + details + ")";
    // An incomplete reply's line says already why it failed.
    if (!step.why.empty() && step.verdict != CheckResult::Verdict::Pass && step.complete)
        line += ": " + step.why;
    return line + "\n";
}

// The unit's verdict, under its steps.
std::string OutcomeLine(const CheckResult& result) {
    // Indexed by Verdict in its declared order: 0 Pass, 1 Fail, 2 Error, 3 Skipped. A new verdict
    // needs a larger array here and its own add() line below, or its count lands past the end.
    int counts[4] = {};
    for (const CheckResult::Command& step : result.commands)
        ++counts[static_cast<int>(step.verdict)];
    int failedChecks = 0;
    for (const CheckResult::Check& check : result.checks)
        failedChecks += check.ok ? 0 : 1;
    std::string line = "Result: ";
    // Part returns before this for a result without a keyboard, so the default case stands for
    // Failed.
    switch (result.ExitStatus()) {
    case CheckResult::Passed:
        line += "pass";
        break;
    case CheckResult::Lost:
        line += "LOST";
        break;
    default:
        line += "FAIL";
        break;
    }
    std::string parts;
    // Leaves out zero counts and puts commas only between parts. Three passes, one failure and one
    // failed check read "(3 steps passed, 1 failed, 1 identity check failed)".
    const auto add = [&parts](int n, const std::string& what) {
        if (n > 0)
            parts += (parts.empty() ? "" : ", ") + std::to_string(n) + " " + what;
    };
    add(counts[0], counts[0] == 1 ? "step passed" : "steps passed");
    add(counts[1], "failed");
    add(counts[2], counts[2] == 1 ? "error" : "errors");
    add(counts[3], "skipped");
    add(failedChecks, failedChecks == 1 ? "identity check failed" : "identity checks failed");
    if (!parts.empty())
        line += " (" + parts + ")";
    const std::string first = result.FailedStep();
    if (!first.empty())
        line += "; first: " + first;
    return line + "\n";
}

// Drops the "\r" of a "\r\n" pair. After the erase `at` stands on the "\n", so the search goes on
// from there; a "\r" with no "\n" after it stays.
std::string WithNewlines(std::string text) {
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

void OptionalString(JsonWriter& json, const std::optional<std::string>& bytes) {
    if (bytes)
        json.String(Utf8Text(*bytes));
    else
        json.Null();
}

} // namespace

std::string CheckReport::Text(const CheckResult& result) {
    return Part(result, true, true);
}

std::string CheckReport::Head(const CheckResult& result) {
    return Part(result, true, false);
}

std::string CheckReport::Steps(const CheckResult& result) {
    return Part(result, false, true);
}

// What has been told is remembered for one call only, so Steps tells every failed check, also
// those an earlier Head has shown.
std::string CheckReport::Part(const CheckResult& result, bool head, bool steps) {
    if (!result.Found())
        return {};
    // Each failed check is told below the line it concerns, or at the end when the run ended
    // before its field was asked or its command sent (or the head was told before the checks
    // were made).
    std::vector<bool> told(result.checks.size(), false);
    // Returns the lines of the failed checks that `concerns` picks and marks them told, so the
    // catch-all calls further down, which pick everything, add just what is left.
    auto tell = [&](auto concerns) {
        std::string lines;
        for (std::size_t c = 0; c < result.checks.size(); ++c) {
            if (!told[c] && !result.checks[c].ok && concerns(result.checks[c])) {
                lines += FailedLine(result.checks[c]);
                told[c] = true;
            }
        }
        return lines;
    };

    std::string text;
    if (head) {
        text += LinkStatus::Found(result.port) + "\n";
        if (!result.plan.empty())
            text += "Plan: " + ArgumentText(result.plan) + "\n";
        for (int f = 0; f < CheckResult::FieldCount; ++f) {
            const auto field = static_cast<CheckResult::Field>(f);
            const CheckResult::Identity& identity = result.identity[f];
            if (!identity.asked)
                continue;
            text += std::string(CheckResult::FieldLabel(field)) + ": " +
                    (identity.shown ? ShownText(*identity.shown) : "(no reply)") + "\n";
            text += tell([&](const CheckResult::Check& check) {
                return check.field == CheckResult::FieldName(field);
            });
        }
    }
    // The head stops before the catch-all, so a failed check on a field that was not asked is left
    // to Steps.
    if (!steps)
        return text;
    if (!result.plan.empty()) {
        for (const CheckResult::Command& step : result.commands)
            text += StepLine(step, result.waitMs);
        text += tell([](const CheckResult::Check&) { return true; });
        return text + OutcomeLine(result);
    }
    for (std::size_t i = 0; i < result.commands.size(); ++i) {
        // The command line's report tells the commands that went out.
        if (!result.commands[i].written)
            continue;
        text += Exchanged(result.commands[i], result.waitMs) + "\n";
        // commandIndex is a position in result.commands, so the loop keeps the original index
        // while it passes over unsent commands.
        text += tell([&](const CheckResult::Check& check) {
            return check.commandIndex == static_cast<int>(i);
        });
    }
    text += tell([](const CheckResult::Check&) { return true; });
    return text;
}

std::string CheckReport::Json(const CheckResult& result) {
    JsonWriter json;
    Json(json, result);
    return json.Text() + "\n";
}

// Writes one object and no line end; the string form above adds that, so several objects can share
// one writer.
void CheckReport::Json(JsonWriter& json, const CheckResult& result) {
    json.BeginObject();
    json.Key("plan");
    if (result.plan.empty())
        json.Null();
    else
        json.String(result.plan);
    json.Key("port");
    if (result.Found())
        json.String(kxr::ComName(result.port));
    else
        json.Null();
    for (int f = 0; f < CheckResult::FieldCount; ++f) {
        json.Key(CheckResult::FieldName(CheckResult::Field(f)));
        OptionalString(json, result.identity[f].shown);
    }
    // The first letter picks the time: 's' for "started", otherwise the end. Renaming a key here
    // can switch the time it reports.
    for (const char* name : {"started", "ended"}) {
        const std::string time =
            IsoLocalTime(name[0] == 's' ? result.started : result.ended);
        json.Key(name);
        if (time.empty())
            json.Null();
        else
            json.String(time);
    }
    json.Key("station").String(result.station);
    json.Key("operator").String(result.operatorName);
    json.Key("outcome").String(result.ResultWord());
    // Holds all results, skipped and refused ones too; "commands" further down repeats just those
    // that were written.
    json.Key("steps").BeginArray();
    for (const CheckResult::Command& step : result.commands) {
        json.BeginObject();
        json.Key("name").String(step.name.empty() ? Utf8Text(step.frame) : step.name);
        json.Key("command").String(Utf8Text(step.frame));
        json.Key("key");
        if (step.key)
            json.Number(*step.key);
        else
            json.Null();
        json.Key("reply").String(Utf8Text(step.reply));
        json.Key("verdict").String(CheckResult::VerdictWord(step.verdict));
        json.Key("attempts").Number(step.attempts);
        json.Key("ms").Number(step.ms);
        json.Key("value");
        if (step.value)
            json.Decimal(*step.value);
        else
            json.Null();
        json.Key("answer");
        if (step.answer)
            json.Bool(*step.answer);
        else
            json.Null();
        json.Key("reason");
        if (step.why.empty() || step.verdict == CheckResult::Verdict::Pass)
            json.Null();
        else
            json.String(step.why);
        json.EndObject();
    }
    json.EndArray();
    json.Key("commands").BeginArray();
    for (const CheckResult::Command& command : result.commands) {
        if (!command.written)
            continue;
        json.BeginObject();
        json.Key("command").String(Utf8Text(command.frame));
        json.Key("reply").String(Utf8Text(command.reply));
        json.Key("complete").Bool(command.complete);
        json.Key("ms").Number(command.ms);
        json.EndObject();
    }
    json.EndArray();
    json.Key("checks").BeginArray();
    for (const CheckResult::Check& check : result.checks) {
        json.BeginObject();
        if (check.field.empty())
            json.Key("command").String(Utf8Text(check.frame));
        else
            json.Key("field").String(check.field);
        json.Key("expected").String(Utf8Text(check.expected));
        json.Key("actual");
        OptionalString(json, check.actual);
        json.Key("ok").Bool(check.ok);
        json.EndObject();
    }
    json.EndArray();
    // One call feeds both keys, so they cannot disagree: a lost line gives ok false and status 4.
    const CheckResult::Status status = result.ExitStatus();
    json.Key("ok").Bool(status == CheckResult::Passed);
    json.Key("status").Number(status);
    json.Key("error");
    // Filled for a missing keyboard or a lost line. A failed step or check leaves it null with
    // status 1; the details stand in the step or check itself.
    const std::string error = ErrorText(result);
    if (error.empty())
        json.Null();
    else
        json.String(Utf8Text(error));
    json.EndObject();
}

std::string CheckReport::ErrorText(const CheckResult& result) {
    if (!result.Found())
        return WithNewlines(result.notFoundText);
    if (result.LineLost())
        return WithNewlines(result.lostText);
    return {};
}
