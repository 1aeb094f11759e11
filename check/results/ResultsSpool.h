#pragma once

#include "SpoolFile.h"
#include "UnitRecord.h"

#include <string>
#include <vector>

// The units that wait for the store: one line per unit (a JSON object), in the order they came.
// A line is written whole and on the disk before Append returns; a line without its newline at
// the end of the file was cut short by a power loss while it was written: its Append never
// returned, so nobody was told that unit was kept (the station had not shown its verdict and
// tests the keyboard again). Such a line is no whole unit and is never sent: at open it is moved
// to the file "<spool>.damaged" beside the spool and said in Notes(). A whole line that is not a
// unit (a damaged disk) is not sent either, and goes there when the spool is emptied.
class ResultsSpool {
public:
    // Opens the spool (made when missing) and takes it for this program. Throws SpoolError.
    explicit ResultsSpool(const std::string& path);

    const std::vector<UnitRecord>& Units() const { return units_; }
    // No unit, and no line that is no unit.
    bool Empty() const { return units_.empty() && damagedLines_.empty(); }
    // What opening the spool found and did, in words for the station's screen.
    const std::vector<std::string>& Notes() const { return notes_; }
    const std::string& Path() const { return file_.Path(); }
    std::string DamagedPath() const { return Path() + ".damaged"; }

    // Adds `unit` at the end, on the disk before it returns. Throws SpoolError.
    void Append(const UnitRecord& unit);
    // Every unit has been stored: the spool is emptied (lines that were no unit go to the
    // damaged file first). Throws SpoolError.
    void Clear();

    // One unit as its line, and back (for the tests; Parse throws std::invalid_argument).
    static std::string Line(const UnitRecord& unit);
    static UnitRecord Parse(const std::string& line);

private:
    SpoolFile file_;
    std::vector<UnitRecord> units_;
    std::vector<std::string> damagedLines_; // whole lines that are no unit
    std::vector<std::string> notes_;
};
