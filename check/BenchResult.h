#pragma once

#include "CheckResult.h"

#include <string>
#include <vector>

// What one run of kxr-check --all found out: a result per keyboard, in COM order, each as a
// run on that keyboard alone would have it, and the ports that could not be opened.
struct BenchResult {
    std::vector<CheckResult> keyboards;
    // Each port that could not be opened, and why ("COM5: no such device"), in COM order.
    std::vector<std::string> unopened;
    // No keyboard: what the console would have said, and why.
    std::string notFoundText;

    bool Found() const { return !keyboards.empty(); }
    // A bench without a keyboard as a run that found none: told and recorded as that is.
    CheckResult NoneFound() const;
    // How many keyboards ended with `status` (Passed, Failed or Lost).
    int Count(CheckResult::Status status) const;
    // 3 when no keyboard was found; otherwise the worst of the keyboards': a lost keyboard (4)
    // before a failed one (1), so that a script learns first that the bench needs a hand.
    CheckResult::Status ExitStatus() const;
};
