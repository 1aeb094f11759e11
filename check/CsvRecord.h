#pragma once

#include <chrono>
#include <string>

struct BenchResult;
struct CheckResult;

// The record a production line keeps of the keyboards it tested: one CSV row per run (time,
// port, model, firmware, date, serial, result, the plan's name, the step that failed first, the
// station and the operator),
// or per keyboard when a run checks several; values as the report shows them.
class CsvRecord {
public:
    // The first line of a new file, with its line end.
    static std::string Header();
    // The row of one run, with its line end.
    static std::string Row(const CheckResult& result, std::chrono::system_clock::time_point time);
    // The rows of a run of --all: one per keyboard, in COM order, all with the run's time; the
    // one row of a run that found none when no keyboard was found.
    static std::string Rows(const BenchResult& result, std::chrono::system_clock::time_point time);
    // One value, quoted when it holds a comma, a quote or a line break (quotes doubled).
    static std::string Field(const std::string& text);
    // The time in ISO 8601, UTC, to the second: 2026-01-15T08:30:00Z.
    static std::string IsoUtc(std::chrono::system_clock::time_point time);
};
