#pragma once

#include <ctime>

namespace kxr {

// The local time of `seconds`, as the C library gives it (a copy: its result is shared).
std::tm LocalTime(std::time_t seconds);
// How many minutes local time was ahead of UTC at `seconds` (negative when behind).
int UtcOffsetMinutes(std::time_t seconds);

} // namespace kxr
