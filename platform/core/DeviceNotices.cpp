/*
 * Restarts the notices only when the setting really changes; repeating the current one does
 * nothing.
 */
#include <kxr/DeviceNotices.h>

namespace kxr {

void TDeviceNotices::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

} // namespace kxr
