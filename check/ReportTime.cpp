/*
 * Splits the milliseconds since the epoch into whole seconds, for the calendar fields and offset,
 * and a remainder, for the fraction.
 */
#include "ReportTime.h"

#include <kxr/LocalTime.h>

#include <cstdio>
#include <cstdlib>

std::string IsoLocalTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    if (time == system_clock::time_point{})
        return {};
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Rounds down before 1970 too, keeping the fraction within 0 to 999: -1 ms gives second -1 and
    // 999 ms.
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
    const std::tm local = kxr::LocalTime(seconds);
    const int offset = kxr::UtcOffsetMinutes(seconds);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(ms - std::int64_t{seconds} * 1000),
                  offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
    return text;
}
