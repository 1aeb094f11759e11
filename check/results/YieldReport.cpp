/*
 * Turns the store's yield rows and a serial number's history into text for people. YieldText first
 * builds the cells as strings, then measures the columns, then writes the lines, because a
 * column's width is known only when all rows are there. Both texts name a failed step through
 * StepText, and IsDayText leans on the time check of the unit records.
 */
#include "YieldReport.h"

#include "UnitRecord.h"

#include <algorithm>
#include <cstdio>

namespace {

// 19 of 20 gives "95.0% (19 of 20)"; a whole of 0 gives a dash in place of a division by zero.
std::string Share(long long part, long long whole) {
    char text[64];
    if (whole == 0)
        return "-";
    std::snprintf(text, sizeof text, "%.1f%% (%lld of %lld)", 100.0 * static_cast<double>(part) / static_cast<double>(whole),
                  part, whole);
    return text;
}

std::string StepText(const FailedStep& step) {
    std::string text = "'" + step.name + "'";
    if (step.key)
        text += " key " + std::to_string(*step.key);
    return text;
}

// The number of characters of UTF-8 text, for the table's columns.
std::size_t Width(const std::string& text) {
    // Leaves out UTF-8 continuation bytes, 10xxxxxx: é is C3 A9, two bytes, and counts as 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

std::string Padded(const std::string& text, std::size_t width, bool right) {
    const std::string pad(width > Width(text) ? width - Width(text) : 0, ' ');
    return right ? pad + text : text + pad;
}

} // namespace

std::string YieldText(const std::vector<YieldRow>& rows) {
    if (rows.empty())
        return "No units stored for this choice.\n";
    std::vector<std::vector<std::string>> table = {
        {"station", "day", "units", "serials", "first-pass yield", "final yield", "failed most"}};
    for (const YieldRow& row : rows) {
        std::string failed;
        for (const FailedStep& step : row.mostFailed)
            failed += (failed.empty() ? "" : ", ") + StepText(step) + " " + std::to_string(step.count) + "x";
        table.push_back({row.station, row.day, std::to_string(row.units),
                         std::to_string(row.serials), Share(row.firstPass, row.serials),
                         Share(row.finalPass, row.serials), failed.empty() ? "-" : failed});
    }
    std::vector<std::size_t> widths(table[0].size(), 0);
    for (const auto& line : table)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], Width(line[c]));
    std::string text;
    for (const auto& line : table) {
        std::string out;
        for (std::size_t c = 0; c < line.size(); ++c) {
            const bool last = c + 1 == line.size();
            // Width 0 leaves the last column unpadded, so no line ends in padding; columns 2 and
            // 3, the counts, line up on the right.
            out += Padded(line[c], last ? 0 : widths[c], c == 2 || c == 3);
            if (!last)
                out += "  ";
        }
        text += out + "\n";
    }
    return text;
}

std::string HistoryText(const UnitHistory& history) {
    if (history.testedBefore == 0 || !history.last)
        return "not tested before";
    const UnitHistory::Last& last = *history.last;
    std::string text = history.testedBefore == 1
                           ? "tested once before"
                           : "tested " + std::to_string(history.testedBefore) + " times before";
    // Keeps date, hour and minute: 2026-12-16T10:02:03.123+01:00 becomes 2026-12-16 10:02. A
    // shorter text is taken whole.
    std::string when = last.started.substr(0, 16);
    std::replace(when.begin(), when.end(), 'T', ' ');
    std::string outcome = last.outcome;
    // Changes ASCII letters only, whatever the locale; other bytes, such as parts of UTF-8
    // characters, stay as they are.
    std::transform(outcome.begin(), outcome.end(), outcome.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    text += ", last " + outcome + " at " + when + " on station " + last.station;
    if (last.failedStep)
        text += ", step " + StepText(*last.failedStep);
    return text;
}

bool IsDayText(const std::string& text) {
    // The added midnight makes a full time of 29 characters, so the date alone decides: 2026-12-16
    // passes, 2026-13-01 does not.
    return text.size() == 10 && IsLocalTimeText(text + "T00:00:00.000+00:00");
}
