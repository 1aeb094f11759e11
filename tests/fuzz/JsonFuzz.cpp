// kxr-check's JSON report (check/CheckReport.cpp over check/JsonWriter.cpp) on arbitrary
// replies, identity values, command texts and error texts.
//   - The output is one line of well-formed UTF-8 with no raw control byte (C0, DEL, or C1 as
//     UTF-8 encodes it), and one JSON value by an independent parser (tests/check/JsonValue.h;
//     Python's json reads the same outputs in fuzz_writers_python).
//   - Every text round-trips: the string read back is the bytes received, each a character of
//     the ANSI code page; and every member holds what the result holds.
#include "CheckReport.h"
#include "FuzzTarget.h"
#include "FuzzedResult.h"
#include "JsonValue.h"
#include "Property.h"
#include "ShownText.h"
#include "Utf8Reading.h"

#include <kxr/CodePage.h>

using namespace kxr;

namespace {

// The bytes a JSON string stands for, or none when it is not a string of code page
// characters.
std::optional<std::string> Bytes(const JsonValue& value) {
    if (value.type != JsonValue::Type::String)
        return std::nullopt;
    const std::optional<std::u16string> text = ReadUtf8(value.string);
    if (!text)
        return std::nullopt;
    return UnicodeToAnsi(*text);
}

void RequireText(const JsonValue& value, const std::string& bytes, const std::string& what) {
    Require(Bytes(value) == bytes,
            [&] { return what + " reads back as the bytes '" + Printable(bytes) + "'"; });
}

void RequireOptionalText(const JsonValue& value, const std::optional<std::string>& bytes,
                         const std::string& what) {
    if (bytes)
        RequireText(value, *bytes, what);
    else
        Require(value.IsNull(), [&] { return what + " is null"; });
}

void CheckOutput(const std::string& text) {
    Require(!text.empty() && text.back() == '\n', "the output ends its line");
    const std::optional<std::u16string> characters = ReadUtf8(text);
    Require(characters.has_value(), "the output is well-formed UTF-8");
    for (std::size_t i = 0; i + 1 < characters->size(); ++i) {
        const char16_t c = (*characters)[i];
        Require(c >= 0x20 && !(c >= 0x7F && c <= 0x9F), [&] {
            return "no raw control character in the output, found U+" + std::to_string(c) + " at " +
                   std::to_string(i);
        });
    }
}

void Run(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const CheckResult result = FuzzedResult(input);
    const std::string text = CheckReport::Json(result);
    CheckOutput(text);

    JsonValue json;
    try {
        json = JsonValue::Parse(text);
    } catch (const std::exception& e) {
        Require(false, [&] {
            return std::string("the output is JSON: ") + e.what() + " in " + Printable(text);
        });
    }
    try {
        if (result.Found())
            Require(json["port"].string == "COM" + std::to_string(result.port), "port");
        else
            Require(json["port"].IsNull(), "port is null when none was found");
        for (int f = 0; f < CheckResult::FieldCount; ++f) {
            const char* name = CheckResult::FieldName(CheckResult::Field(f));
            RequireOptionalText(json[name], result.identity[f].shown, name);
        }
        Require(json["commands"].array.size() == result.commands.size(), "every command");
        for (std::size_t i = 0; i < result.commands.size(); ++i) {
            const CheckResult::Command& command = result.commands[i];
            const JsonValue& member = json["commands"][i];
            RequireText(member["command"], command.frame, "command");
            RequireText(member["reply"], command.reply, "reply");
            Require(member["complete"].Is(command.complete), "complete");
            Require(member["ms"].type == JsonValue::Type::Number &&
                        member["ms"].number == static_cast<double>(command.ms),
                    "ms");
        }
        Require(json["checks"].array.size() == result.checks.size(), "every check");
        for (std::size_t i = 0; i < result.checks.size(); ++i) {
            const CheckResult::Check& check = result.checks[i];
            const JsonValue& member = json["checks"][i];
            if (check.field.empty())
                RequireText(member["command"], check.frame, "checked command");
            else
                Require(member["field"].string == check.field, "checked field");
            RequireText(member["expected"], check.expected, "expected");
            RequireOptionalText(member["actual"], check.actual, "actual");
            Require(member["ok"].Is(check.ok), "a check's ok");
        }
        Require(json["ok"].Is(result.ExitStatus() == CheckResult::Passed), "ok");
        Require(json["status"].number == static_cast<int>(result.ExitStatus()), "status");
        const std::string error = CheckReport::ErrorText(result);
        RequireOptionalText(json["error"], error.empty() ? std::nullopt : std::optional(error),
                            "error");
    } catch (const std::runtime_error& e) {
        Require(false, [&] { return std::string("the object holds every member: ") + e.what(); });
    } catch (const std::out_of_range& e) {
        Require(false, [&] { return std::string("the arrays hold every entry: ") + e.what(); });
    }
}

const FuzzTarget kTarget{"json", Run};

} // namespace
