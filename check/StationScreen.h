#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>

struct CheckResult;

// The shift's counts at a station, for its status line: units, passed, failed, the first-pass
// yield and the units per hour. A serial number counts once for the yield: it is a first pass
// when its first unit of the shift passed and no unit of it failed before (in the results
// store, or earlier in the shift); a serial number that failed before and passes now is not a
// first pass. A unit without a serial number counts as one of its own.
class ShiftCounts {
public:
    using Clock = std::chrono::system_clock;

    // A unit's verdict. `failedBefore`: the results store knew of a unit of this serial number
    // that did not pass.
    void Add(const std::string& serial, bool passed, bool failedBefore, Clock::time_point started,
             Clock::time_point ended);

    int Units() const { return units_; }
    int Passed() const { return passed_; }
    int Failed() const { return units_ - passed_; }
    int Serials() const { return serials_; }
    int FirstPasses() const { return firstPasses_; }
    // Units per hour, from the first unit's start to the last one's end; none before a unit.
    std::optional<double> UnitsPerHour() const;

    // "units 3  passed 2  failed 1  first-pass yield 50.0% (1 of 2)  2843 units/h"
    std::string Text() const;

private:
    int units_ = 0;
    int passed_ = 0;
    int serials_ = 0;
    int firstPasses_ = 0;
    std::set<std::string> seen_;
    Clock::time_point first_{};
    Clock::time_point last_{};
};

// What a station shows of a unit once it is kept: the verdict, the unit's serial number and, for
// a unit that failed, the step (or identity check) that failed first and why.
struct UnitVerdict {
    bool passed = false;
    std::string serial;     // as shown; empty when the keyboard gave none
    std::string failedStep; // the first that failed, as the reports name it
    std::string reason;     // why it failed, in words for the operator
    // The results store did not take the unit: "NOT STORED YET: reason" (it waits in the
    // spool), or why it is kept nowhere.
    std::string storeNote;
    bool keptNowhere = false;

    static UnitVerdict Of(const CheckResult& result);
};

// The verdict as the operator sees it. On a terminal that takes escape sequences: a banner the
// whole width of the terminal, PASS on green or FAIL on red in letters five lines high, the
// serial number under them and, for a unit that failed, the step and the reason; the store's
// note under it on yellow (on red when the unit is kept nowhere). Otherwise plain lines:
//   PASS  A0042
//   FAIL  A0043
//         every LED on: [Led+Al] -> [Unknown]: expected [Ok]
//   NOT STORED YET: the results server ... cannot be reached: ...
class StationScreen {
public:
    // How the screen is drawn: with escape sequences (colours, erasing to the line's end) on a
    // terminal `columns` wide, or as plain lines.
    struct Look {
        bool escapes = false;
        int columns = 80;
    };

    static std::string Banner(const UnitVerdict& verdict, const Look& look);

    // The number of characters (code points) of UTF-8 text, as a terminal lays them out.
    static std::size_t Width(const std::string& utf8);
};
