/*
 * Joins the reports of single keyboards into one: CheckReport words each keyboard, and this code
 * adds separators, totals and the ports that did not open. All three methods turn on Found():
 * without a keyboard Text is empty and the not-found text comes from ErrorText, which Json calls
 * as well.
 */
#include "BenchReport.h"

#include "BenchResult.h"
#include "CheckReport.h"
#include "JsonWriter.h"
#include "ShownText.h"

std::string BenchReport::Text(const BenchResult& result) {
    if (!result.Found())
        return {};
    std::string text;
    for (const CheckResult& keyboard : result.keyboards)
        text += (text.empty() ? "" : "\n") + CheckReport::Text(keyboard);
    if (!result.unopened.empty())
        text += "\n";
    for (const std::string& line : result.unopened)
        text += line + "\n";
    return text;
}

std::string BenchReport::Json(const BenchResult& result) {
    JsonWriter json;
    json.BeginObject();
    json.Key("keyboards").BeginArray();
    for (const CheckResult& keyboard : result.keyboards)
        CheckReport::Json(json, keyboard);
    json.EndArray();
    json.Key("found").Number(static_cast<long long>(result.keyboards.size()));
    json.Key("passed").Number(result.Count(CheckResult::Passed));
    json.Key("failed").Number(result.Count(CheckResult::Failed));
    json.Key("lost").Number(result.Count(CheckResult::Lost));
    json.Key("unopened").BeginArray();
    for (const std::string& line : result.unopened)
        json.String(Utf8Text(line));
    json.EndArray();
    json.Key("status").Number(result.ExitStatus());
    // Null as soon as one keyboard was found, even if it was lost later: a loss shows in "lost"
    // and "status".
    json.Key("error");
    if (result.Found())
        json.Null();
    else
        json.String(Utf8Text(ErrorText(result)));
    json.EndObject();
    return json.Text() + "\n";
}

std::string BenchReport::ErrorText(const BenchResult& result) {
    if (!result.Found())
        return CheckReport::ErrorText(result.NoneFound());
    std::string text;
    for (const CheckResult& keyboard : result.keyboards) {
        // A keyboard without an error adds nothing, not even an empty line.
        const std::string error = CheckReport::ErrorText(keyboard);
        if (!error.empty())
            text += (text.empty() ? "" : "\n") + error;
    }
    return text;
}
