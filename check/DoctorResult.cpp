/*
 * Counts the failed findings; the exit status is healthy only at zero.
 */
#include "DoctorResult.h"

#include <algorithm>

int DoctorResult::ProblemCount() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [](const kxr::SystemFinding& f) { return !f.ok; }));
}
