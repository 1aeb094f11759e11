#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// What the store keeps of one keyboard tested at a station: the unit and its steps, as plain
// values. Texts are UTF-8 as the reports show them (control bytes as markers); a text that is
// not valid UTF-8, or holds a NUL, is stored with those bytes as markers (see StorableText).

// One step of the plan as it ran on the unit; a keyed step is one record per key.
struct StepRecord {
    int index = 0;           // its place in the unit, from 0
    std::string name;        // the step's name
    std::optional<int> key;  // the key that "#" stood for, for a keyed step
    std::string sent;        // the framed command sent
    std::string reply;       // the reply as received
    std::string outcome;     // pass, fail, error, skipped
    std::optional<double> value; // the number read from the reply, when the step checks one
    int attempts = 0;
    long long milliseconds = 0;

    bool operator==(const StepRecord&) const = default;
};

struct UnitRecord {
    std::string unitId;      // made when the unit starts (NewUnitId), the same wherever it goes
    std::string serial;
    std::string model;
    std::string firmware;
    std::string date;        // the keyboard's own date, as it answers [Date?]
    std::string plan;        // the plan's name
    std::string station;
    std::string operatorName;
    // The station's local time with milliseconds and its offset from UTC,
    // "2026-12-16T10:02:03.123+01:00" (LocalTimeText): the first ten characters are the
    // station's day.
    std::string started;
    std::string ended;
    std::string outcome;     // pass, fail or error: anything but pass is not a pass
    std::vector<StepRecord> steps;

    bool operator==(const UnitRecord&) const = default;
};

// A unit id made now: 128 bits in the form of a UUID of version 7 (the time in milliseconds,
// then random bits), so that ids made later sort later and two stations never make the same.
std::string NewUnitId();

// `time` in the form UnitRecord's times take, in the local time zone of this machine.
std::string LocalTimeText(std::chrono::system_clock::time_point time);

// Whether `text` has the form LocalTimeText gives (checked before a unit is kept, so that no
// unit goes to the wrong day).
bool IsLocalTimeText(const std::string& text);

// `text` as valid UTF-8 without NUL: each byte that does not belong to a valid sequence, and
// each NUL, becomes a marker (⟨NUL⟩, ⟨FF⟩), as the console shows control bytes.
std::string StorableText(const std::string& text);

// Throws std::invalid_argument naming the first field that is not as the store needs it (an
// empty unit id, serial or outcome, a time not in LocalTimeText's form, steps out of order).
void CheckUnitRecord(const UnitRecord& unit);
