/*
 * Flattens a finished CheckResult into one UnitRecord. The unit's own fields are filled first,
 * then two loops append to the same step list, the identity checks before the commands. Each step
 * takes its index from the list's size before it is added, so the numbering runs on: after two
 * identity steps the first command gets index 2.
 */
#include "StationRecord.h"

#include "CheckResult.h"
#include "KxrKeyboard.h"
#include "Protocol.h"
#include "ShownText.h"

namespace {

// The identity fields and the queries that ask the keyboard for them.
constexpr std::pair<CheckResult::Field, const char*> kQueries[] = {
    {CheckResult::Model, KxrKeyboard::ModelQuery},
    {CheckResult::Firmware, KxrKeyboard::FirmwareQuery},
    {CheckResult::Date, KxrKeyboard::DateQuery},
    {CheckResult::Serial, KxrKeyboard::SerialQuery},
};

// A value the keyboard never gave becomes an empty string in the record.
std::string Shown(const std::optional<std::string>& bytes) {
    return bytes ? ShownText(*bytes) : std::string();
}

// Only Passed and Failed are verdicts on the unit; every other exit status is kept as "error".
const char* Outcome(const CheckResult& result) {
    switch (result.ExitStatus()) {
    case CheckResult::Passed:
        return "pass";
    case CheckResult::Failed:
        return "fail";
    default:
        return "error";
    }
}

} // namespace

std::string StationSerial(const CheckResult& result) {
    if (const auto& serial = result.identity[CheckResult::Serial].shown)
        return ShownText(*serial);
    // Reached only when the keyboard gave no serial number: the scanned text is what its check
    // expected, so it is taken from there.
    for (const CheckResult::Check& check : result.checks) {
        if (check.scanned)
            return ArgumentText(check.expected);
    }
    return {};
}

UnitRecord StationRecord(const CheckResult& result, const std::string& unitId) {
    UnitRecord unit;
    unit.unitId = unitId;
    unit.serial = StationSerial(result);
    unit.model = Shown(result.identity[CheckResult::Model].shown);
    unit.firmware = Shown(result.identity[CheckResult::Firmware].shown);
    unit.date = Shown(result.identity[CheckResult::Date].shown);
    unit.plan = ArgumentText(result.plan);
    unit.station = ArgumentText(result.station);
    unit.operatorName = ArgumentText(result.operatorName);
    unit.started = LocalTimeText(result.started);
    unit.ended = LocalTimeText(result.ended);
    unit.outcome = Outcome(result);

    for (const CheckResult::Check& check : result.checks) {
        // A plan's steps are judged as steps; the command line's --reply has no place here.
        if (check.field.empty())
            continue;
        StepRecord step;
        step.index = static_cast<int>(unit.steps.size());
        step.name = "identity: " + std::string(check.scanned ? "scanned " : "") + check.field;
        // Finds the query behind the checked field by its name; a field that matches none keeps
        // the step's initial sent and attempts.
        for (const auto& [field, query] : kQueries) {
            if (check.field != CheckResult::FieldName(field))
                continue;
            step.sent = FrameCommand(query);
            // The count tells only whether the query was asked, not how often.
            step.attempts = result.identity[field].asked ? 1 : 0;
        }
        step.reply = Shown(check.actual);
        step.outcome = check.ok ? "pass" : "fail";
        unit.steps.push_back(step);
    }
    for (const CheckResult::Command& command : result.commands) {
        StepRecord step;
        step.index = static_cast<int>(unit.steps.size());
        // A command without a name goes by the frame it sent, so that the step can still be told
        // apart.
        step.name = command.name.empty() ? ShownText(command.frame) : ArgumentText(command.name);
        step.key = command.key;
        step.sent = ShownText(command.frame);
        step.reply = ShownText(command.reply);
        // A reply that never came whole is no pass, whatever the verdict says.
        step.outcome = command.verdict == CheckResult::Verdict::Pass && !command.complete
                           ? "fail"
                           : CheckResult::VerdictWord(command.verdict);
        step.value = command.value;
        step.attempts = command.attempts;
        step.milliseconds = command.ms;
        unit.steps.push_back(step);
    }
    return unit;
}
