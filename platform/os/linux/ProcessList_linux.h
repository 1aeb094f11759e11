#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kxr {

// The processes under /proc (read through SystemPath), as far as this user may see them.

// The numbers of every process, this one included.
std::vector<int> ProcessIds();

// The name of process `pid`: its command name, or where the system cut that short (at 15
// characters) the file name of the program it was started as; empty when it is gone.
std::string ProcessName(int pid);

// The first process named `name` (as ProcessName gives it), if one runs.
std::optional<int> RunningProcess(const std::string& name);

} // namespace kxr
