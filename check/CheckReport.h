#pragma once

#include <string>

struct CheckResult;
class JsonWriter;

// How a run of kxr-check is told: the report for a person (one line per finding, in the
// order they were made) or one JSON object for a program; keyboard bytes shown as received,
// control bytes made visible.
class CheckReport {
public:
    // The report on standard output; empty when no keyboard was found (the not-found text
    // goes to standard error).
    static std::string Text(const CheckResult& result);
    // The report in two parts, for a station that shows who the unit is while its steps run:
    // the head (where it was found, the plan, the identity, and the failed identity checks once
    // they are made), and the steps with every failed check and the verdict. The head shown
    // before the checks, then the steps, tell what Text tells, the failed identity checks after
    // the steps.
    static std::string Head(const CheckResult& result);
    static std::string Steps(const CheckResult& result);
    // One JSON object on one line: port, model, firmware, date, serial, commands, checks, ok,
    // and status and error for scripts that look no further.
    static std::string Json(const CheckResult& result);
    // The same object, written where `json` stands (an array of them, for several keyboards).
    static void Json(JsonWriter& json, const CheckResult& result);
    // What went wrong with the keyboard or its line (not found, lost), with "\n" line ends;
    // empty when nothing did.
    static std::string ErrorText(const CheckResult& result);

private:
    static std::string Part(const CheckResult& result, bool head, bool steps);
};
