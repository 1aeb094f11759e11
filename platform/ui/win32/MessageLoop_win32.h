#pragma once

namespace kxr::win32 {

// Whether TApplication::Run's loop is running at this moment (for the test driver, which must
// not end a main loop that has already returned).
bool MainLoopRunning();

} // namespace kxr::win32
