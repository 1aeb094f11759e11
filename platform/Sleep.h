#pragma once

// Suspends the calling (user-interface) thread for `ms` milliseconds without handling any
// message: no data-received event, timer, paint or input runs meanwhile.
void Sleep(unsigned ms);
