#include "CheckResult.h"

#include "CheckOptions.h"

namespace {
constexpr const char* kLabels[CheckResult::FieldCount] = {"Model", "Firmware", "Date",
                                                          "Serial no."};
} // namespace

const char* CheckResult::FieldName(Field field) {
    return CheckOptions::FieldNames()[field].c_str();
}

const char* CheckResult::FieldLabel(Field field) {
    return kLabels[field];
}

void CheckResult::AddChecks(const CheckOptions& options) {
    for (const CheckOptions::FieldExpectation& expect : options.expectations) {
        Check check;
        check.field = expect.field;
        check.expected = expect.value;
        for (int f = 0; f < FieldCount; ++f) {
            if (expect.field == FieldName(Field(f)))
                check.actual = identity[f].shown;
        }
        check.ok = check.actual == check.expected;
        checks.push_back(check);
    }
    for (const CheckOptions::ReplyExpectation& expect : options.replies) {
        bool sent = false;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (commands[i].frame != expect.frame)
                continue;
            sent = true;
            Check check;
            check.frame = expect.frame;
            check.commandIndex = static_cast<int>(i);
            check.expected = expect.reply;
            if (!commands[i].reply.empty())
                check.actual = commands[i].reply;
            check.ok = check.actual == check.expected;
            checks.push_back(check);
        }
        if (!sent) // the run ended before the command went out
            checks.push_back({"", expect.frame, -1, expect.reply, std::nullopt, false});
    }
}

CheckResult::Status CheckResult::ExitStatus() const {
    if (!Found())
        return NotFound;
    if (LineLost())
        return Lost;
    for (const Command& command : commands) {
        if (!command.complete)
            return Failed;
    }
    for (const Check& check : checks) {
        if (!check.ok)
            return Failed;
    }
    return Passed;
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
    case BadUsage:
        break;
    }
    return "error";
}
