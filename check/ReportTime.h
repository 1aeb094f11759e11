#pragma once

#include <chrono>
#include <string>

// A moment as the reports write it: ISO 8601 in local time to the millisecond, with the offset
// from UTC ("2026-12-16T18:12:34.121+01:00"); empty for a moment never set.
std::string IsoLocalTime(std::chrono::system_clock::time_point time);
