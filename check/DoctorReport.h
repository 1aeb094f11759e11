#pragma once

#include <string>

struct DoctorResult;

// How kxr-check --doctor tells what it found: one line per check for a person, passing or not
// ("ok" or "FAIL", what was looked at, what was found), the fix below each problem, the udev
// rule for the keyboard found, and a count; or one JSON object for a program.
class DoctorReport {
public:
    static std::string Text(const DoctorResult& result);
    static std::string Json(const DoctorResult& result);
};
