/*
 * Keeps units on disk, one JSON object per line, until they can be sent, with the same units in
 * memory in file order. Opening reads the file back: lines that parse become units, lines that do
 * not are held aside, and an unfinished tail is cut off. Append and Clear change the file first
 * and the memory after it, so a failed write leaves the list as it was.
 */
#include "ResultsSpool.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

using Json = nlohmann::json;

// The form of the lines: a line of another form is no unit of ours.
constexpr int SpoolForm = 1;

} // namespace

std::string ResultsSpool::Line(const UnitRecord& unit) {
    // An absent key or value is written as null rather than left out, because Parse looks up each
    // field with at(), which throws when one is missing. Writing throws on text that is not valid
    // UTF-8, so the texts must have been made storable first, as ResultsKeeper::Keep does.
    Json steps = Json::array();
    for (const StepRecord& s : unit.steps)
        steps.push_back({{"index", s.index},
                         {"name", s.name},
                         {"key", s.key ? Json(*s.key) : Json(nullptr)},
                         {"sent", s.sent},
                         {"reply", s.reply},
                         {"outcome", s.outcome},
                         {"value", s.value ? Json(*s.value) : Json(nullptr)},
                         {"attempts", s.attempts},
                         {"milliseconds", s.milliseconds}});
    const Json line = {{"kxr_spool", SpoolForm},
                       {"unit_id", unit.unitId},
                       {"serial", unit.serial},
                       {"model", unit.model},
                       {"firmware", unit.firmware},
                       {"date", unit.date},
                       {"plan", unit.plan},
                       {"station", unit.station},
                       {"operator", unit.operatorName},
                       {"started", unit.started},
                       {"ended", unit.ended},
                       {"outcome", unit.outcome},
                       {"steps", steps}};
    // ASCII only (\u escapes): a line is one line whatever its texts hold.
    return line.dump(-1, ' ', true);
}

UnitRecord ResultsSpool::Parse(const std::string& line) {
    try {
        const Json j = Json::parse(line);
        // Checked before the other fields, since a line of another form may not have them.
        if (j.at("kxr_spool").get<int>() != SpoolForm)
            throw std::invalid_argument("a spool line of another form");
        UnitRecord unit;
        unit.unitId = j.at("unit_id").get<std::string>();
        unit.serial = j.at("serial").get<std::string>();
        unit.model = j.at("model").get<std::string>();
        unit.firmware = j.at("firmware").get<std::string>();
        unit.date = j.at("date").get<std::string>();
        unit.plan = j.at("plan").get<std::string>();
        unit.station = j.at("station").get<std::string>();
        unit.operatorName = j.at("operator").get<std::string>();
        unit.started = j.at("started").get<std::string>();
        unit.ended = j.at("ended").get<std::string>();
        unit.outcome = j.at("outcome").get<std::string>();
        for (const Json& s : j.at("steps")) {
            StepRecord step;
            step.index = s.at("index").get<int>();
            step.name = s.at("name").get<std::string>();
            if (!s.at("key").is_null())
                step.key = s.at("key").get<int>();
            step.sent = s.at("sent").get<std::string>();
            step.reply = s.at("reply").get<std::string>();
            step.outcome = s.at("outcome").get<std::string>();
            if (!s.at("value").is_null())
                step.value = s.at("value").get<double>();
            step.attempts = s.at("attempts").get<int>();
            step.milliseconds = s.at("milliseconds").get<long long>();
            unit.steps.push_back(step);
        }
        CheckUnitRecord(unit);
        return unit;
    } catch (const Json::exception& e) {
        // JSON errors (bad syntax, a missing field, a wrong type) become the same exception as an
        // ill-formed unit, the one the constructor catches for each line.
        throw std::invalid_argument(e.what());
    }
}

ResultsSpool::ResultsSpool(const std::string& path) : file_(path) {
    const std::string bytes = file_.ReadAll();
    // The length of the part made of finished lines. For "aa\nbb\ncc" it is 6 and the tail is the
    // 2 bytes "cc"; with no newline at all it is 0 and everything is tail.
    const std::size_t whole = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < whole;) {
        // Always found, because the finished part ends just after a newline.
        const std::size_t end = bytes.find('\n', at);
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        try {
            units_.push_back(Parse(line));
        } catch (const std::invalid_argument& e) {
            // Such a line stays in the file and does not stop the ones after it from being read.
            damagedLines_.push_back(line);
            notes_.push_back("line " + std::to_string(lineNumber) + " of the spool " + Path() +
                             " is no unit (" + e.what() + "): it is not sent, and goes to " +
                             DamagedPath() + " when the spool is emptied");
        }
    }
    if (whole < bytes.size()) {
        // Kept beside the spool first, then cut off: a power loss in between leaves it in both.
        SpoolFile::AppendTo(DamagedPath(), bytes.substr(whole) + "\n");
        // The file must end with a newline again, or the next unit appended would join the cut
        // line and be lost with it.
        file_.Truncate(whole);
        notes_.push_back("the last line of the spool " + Path() + " was cut short (" +
                         std::to_string(bytes.size() - whole) +
                         " bytes: the program ended while it wrote that unit, before its verdict "
                         "was shown): it is no whole unit and is not sent; kept in " +
                         DamagedPath());
    }
}

void ResultsSpool::Append(const UnitRecord& unit) {
    // Written first: if this throws, the unit is not listed as waiting either.
    file_.Append(Line(unit) + "\n");
    units_.push_back(unit);
}

void ResultsSpool::Clear() {
    // The damaged lines are copied out before the file is emptied. A power loss between the two
    // leaves them in both files, where the other order could lose them.
    if (!damagedLines_.empty()) {
        std::string lines;
        for (const std::string& line : damagedLines_)
            lines += line + "\n";
        SpoolFile::AppendTo(DamagedPath(), lines);
    }
    file_.Truncate(0);
    // Reached only once the file is empty. If emptying it throws, the units stay listed, and the
    // count ResultsKeeper holds of those already stored still fits them.
    units_.clear();
    damagedLines_.clear();
}
