#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CheckResult;

// The units of a run as CI servers read test results: JUnit XML, one <testsuite> per keyboard
// (named after the plan, the COM number and the serial number; its properties the identity, the
// port and the station), a <testcase> per identity check and per step (per key for a keyed
// step) with its time, <failure> for a failed one, <error> for a lost line, <skipped> for a
// step not run. No keyboard found is a suite with one <error>. Always well-formed XML 1.0:
// control bytes as the console's markers, anything that is not UTF-8 as U+FFFD.
class JUnitReport {
public:
    static std::string Xml(const std::vector<const CheckResult*>& units);
    // `text` (UTF-8) as XML character data or an attribute value.
    static std::string Escaped(std::string_view text);
};
