#include <kxr/LocalTime.h>

namespace kxr {

std::tm LocalTime(std::time_t seconds) {
    // std::localtime's result is shared by the whole program: it is copied at once, and only
    // the user-interface thread asks for it.
    const std::tm* local = std::localtime(&seconds);
    return local ? *local : std::tm{};
}

int UtcOffsetMinutes(std::time_t seconds) {
    // Worked out from the two calendars, since strftime's %z is not the offset everywhere (the
    // Windows C library writes the zone's name).
    const std::tm local = LocalTime(seconds);
    const std::tm* utcTime = std::gmtime(&seconds);
    const std::tm utc = utcTime ? *utcTime : std::tm{};
    int days = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year)
        days = local.tm_year > utc.tm_year ? 1 : -1;
    return days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
}

} // namespace kxr
