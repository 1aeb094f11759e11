#pragma once

#include "CheckResult.h"

#include <chrono>
#include <fuzzer/FuzzedDataProvider.h>

// A kxr-check result made from fuzz input, for the targets of its writers (JSON and CSV):
// found or not, identity replies, commands and their replies, checks, lost and not-found
// texts, every text any bytes.
CheckResult FuzzedResult(FuzzedDataProvider& input);

// The input of the CSV target: the time of the run, a loose text to quote as a field, and the
// result.
struct FuzzedRow {
    std::chrono::system_clock::time_point time;
    std::string loose;
    CheckResult result;
};
FuzzedRow FuzzedCsvInput(FuzzedDataProvider& input);
