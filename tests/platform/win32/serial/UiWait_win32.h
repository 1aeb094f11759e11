#pragma once

#include <functional>

namespace kxr::linetest {

// Bounded waits for the user-interface thread of a test. Each returns whether its condition
// came true; none sleeps longer than the condition needs.
class UiWait {
public:
    // Handles messages, as the main loop would, until `done` holds or `ms` have passed.
    static bool PumpUntil(const std::function<bool()>& done, unsigned ms);
    // Handles messages for `ms`: the stretch in which something must NOT happen.
    static void PumpFor(unsigned ms);
    // Handles no message: waits until one is waiting for this thread, or `ms` have passed.
    static bool UntilMessageWaits(unsigned ms);
    // Handles no message: waits until `done` holds (looked at every few milliseconds), or
    // `ms` have passed.
    static bool Until(const std::function<bool()>& done, unsigned ms);
    // A monotonic clock in milliseconds, for measuring.
    static double NowMs();
};

} // namespace kxr::linetest
