#pragma once

namespace kxr {

// Suspends the calling (user-interface) thread for `ms` milliseconds without handling any
// message: no data-received event, timer, paint or input runs meanwhile. (The platform's
// Sleep, under a name of its own so that it never meets the system's.)
void SleepFor(unsigned ms);

} // namespace kxr
