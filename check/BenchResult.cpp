/*
 * Works out the totals and the one exit status of a bench from its keyboards' results each time
 * they are asked for.
 */
#include "BenchResult.h"

#include <algorithm>

int BenchResult::Count(CheckResult::Status status) const {
    return static_cast<int>(
        std::count_if(keyboards.begin(), keyboards.end(),
                      [status](const CheckResult& k) { return k.ExitStatus() == status; }));
}

CheckResult::Status BenchResult::ExitStatus() const {
    if (!Found())
        return CheckResult::NotFound;
    if (Count(CheckResult::Lost) > 0)
        return CheckResult::Lost;
    // Reached only when no keyboard was lost: one lost and three failed give Lost.
    if (Count(CheckResult::Failed) > 0)
        return CheckResult::Failed;
    return CheckResult::Passed;
}

CheckResult BenchResult::NoneFound() const {
    CheckResult none;
    none.notFoundText = notFoundText;
    return none;
}
