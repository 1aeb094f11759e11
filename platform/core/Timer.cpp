/*
 * Stores a timer's interval and enabled state, calling Restart only when the value differs.
 */
#include <kxr/Timer.h>

namespace kxr {

void TTimer::SetInterval(int ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    Restart();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

} // namespace kxr
