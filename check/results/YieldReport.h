#pragma once

#include "ResultsStore.h"

#include <string>
#include <vector>

// --yield's table: a line per station and day, with its units, serial numbers, first-pass and
// final yield (percent, and the counts) and the steps that failed most.
std::string YieldText(const std::vector<YieldRow>& rows);

// A serial number's history for the station's screen: "not tested before", or "tested 2 times
// before, last FAIL at 2026-12-16 10:02 on station L2, step 'every LED on'".
std::string HistoryText(const UnitHistory& history);

// Whether `text` is a day as --since takes it: YYYY-MM-DD.
bool IsDayText(const std::string& text);
