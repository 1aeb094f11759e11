#include "CheckReport.h"

#include "CheckResult.h"
#include "JsonWriter.h"
#include "LinkStatus.h"
#include "ShownText.h"

#include <vector>

namespace {

std::string FailedLine(const CheckResult::Check& check) {
    const bool command = check.field.empty();
    std::string came;
    if (check.actual)
        came = "got \"" + ShownText(*check.actual) + "\"";
    else
        came = command && check.commandIndex < 0 ? "not sent" : "got no reply";
    return "Check failed: " + (command ? ShownText(check.frame) : check.field) + " expected \"" +
           ShownText(check.expected) + "\", " + came + "\n";
}

std::string CommandLine(const CheckResult::Command& command, int waitMs) {
    std::string line = ShownText(command.frame) + " -> ";
    if (command.complete)
        return line + ShownText(command.reply) + "\n";
    if (!command.reply.empty())
        line += ShownText(command.reply) + " ";
    if (command.lost)
        return line + "(line lost)\n";
    return line + (command.reply.empty() ? "(no reply" : "(no complete reply") + " within " +
           std::to_string(waitMs) + " ms)\n";
}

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
    if (!result.Found())
        return {};
    // Each failed check is told below the line it concerns, or at the end when the run ended
    // before its field was asked or its command sent.
    std::vector<bool> told(result.checks.size(), false);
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

    std::string text = LinkStatus::Found(result.port) + "\n";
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
    for (std::size_t i = 0; i < result.commands.size(); ++i) {
        text += CommandLine(result.commands[i], result.waitMs);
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

void CheckReport::Json(JsonWriter& json, const CheckResult& result) {
    json.BeginObject();
    json.Key("port");
    if (result.Found())
        json.String("COM" + std::to_string(result.port));
    else
        json.Null();
    for (int f = 0; f < CheckResult::FieldCount; ++f) {
        json.Key(CheckResult::FieldName(CheckResult::Field(f)));
        OptionalString(json, result.identity[f].shown);
    }
    json.Key("commands").BeginArray();
    for (const CheckResult::Command& command : result.commands) {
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
    const CheckResult::Status status = result.ExitStatus();
    json.Key("ok").Bool(status == CheckResult::Passed);
    json.Key("status").Number(status);
    json.Key("error");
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
