#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <string>
#include <vector>

// Windows on an X display, found and driven with xdotool as a user's mouse and keyboard would
// drive them: the Windows console under Wine in the tests, and either console for the
// documentation's pictures (kxr-screenshots).
namespace x_windows {

// Runs xdotool with `args`; false when it fails, with what it said in `output` (if given).
bool Xdotool(const std::vector<std::string>& args, std::string* output = nullptr);
// The first window whose name matches `pattern` (an extended regular expression), once it is
// there; empty when `owner` ends first or `limit` runs out.
std::string Find(const std::string& pattern, ChildProcess& owner, std::chrono::milliseconds limit);
// Why Find found no window, for the failure's message: whether `owner` still runs or how it
// ended, and what it wrote (to its pipes, and to `log` when its output went to a file).
std::string NoWindow(ChildProcess& owner, const std::string& log = {});
// A press and release of mouse `button` at (x, y) of `window`.
bool Click(const std::string& window, int x, int y, int button = 1);

} // namespace x_windows
