/*
 * Turns a flat run of fuzz bytes into a result, or into a CSV row built around one. The functions
 * draw from one shared provider, so the order of draws is the input format: moving one changes
 * what saved inputs decode to. When the bytes run out, numbers fall to the low end of their range,
 * flags to false and strings to empty.
 */
#include "FuzzedResult.h"

namespace {

std::optional<std::string> MaybeText(FuzzedDataProvider& input) {
    if (!input.ConsumeBool())
        return std::nullopt;
    return input.ConsumeRandomLengthString(64);
}

} // namespace

CheckResult FuzzedResult(FuzzedDataProvider& input) {
    CheckResult result;
    result.port = input.ConsumeIntegralInRange<int>(0, 256);
    for (CheckResult::Identity& identity : result.identity) {
        identity.asked = input.ConsumeBool();
        identity.shown = MaybeText(input);
    }
    result.commands.resize(input.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (CheckResult::Command& command : result.commands) {
        command.frame = input.ConsumeRandomLengthString(64);
        command.reply = input.ConsumeRandomLengthString(64);
        command.complete = input.ConsumeBool();
        command.lost = input.ConsumeBool();
        command.ms = input.ConsumeIntegral<std::int32_t>();
    }
    result.checks.resize(input.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (CheckResult::Check& check : result.checks) {
        // Sets a field or a frame, not both; the JSON target tells them apart by an empty field.
        if (input.ConsumeBool()) {
            check.field = CheckOptions::FieldNames()[input.ConsumeIntegralInRange<std::size_t>(
                0, CheckOptions::FieldNames().size() - 1)];
        } else {
            check.frame = input.ConsumeRandomLengthString(64);
            // The commands must be sized before this: four of them give -1 to 3, none leaves only
            // -1.
            check.commandIndex =
                input.ConsumeIntegralInRange<int>(-1, static_cast<int>(result.commands.size()) - 1);
        }
        check.expected = input.ConsumeRandomLengthString(64);
        check.actual = MaybeText(input);
        check.ok = input.ConsumeBool();
    }
    result.waitMs = input.ConsumeIntegralInRange<int>(1, CheckOptions::MaxWaitMs);
    if (input.ConsumeBool())
        result.notFoundText = input.ConsumeRandomLengthString(128);
    if (input.ConsumeBool())
        result.lostText = input.ConsumeRandomLengthString(128);
    return result;
}

FuzzedRow FuzzedCsvInput(FuzzedDataProvider& input) {
    FuzzedRow row;
    // Takes any 64-bit tick count, so times before 1970 occur too.
    row.time = std::chrono::system_clock::time_point(
        std::chrono::system_clock::duration(input.ConsumeIntegral<std::int64_t>()));
    row.loose = input.ConsumeRandomLengthString(64);
    row.result = FuzzedResult(input);
    row.result.station = input.ConsumeRandomLengthString(32);
    row.result.operatorName = input.ConsumeRandomLengthString(32);
    return row;
}
