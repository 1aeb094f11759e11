#pragma once

#include <string>

namespace kxr {

// Whether a process other than this one holds `device` open, as far as the system lets this
// user see (the descriptors under /proc of the processes it may inspect). The program at the
// other end of a pseudo-terminal does not count.
bool HeldByAnotherProcess(const std::string& device);

// Whether this user may open `device` for reading and writing (false only for a refusal).
bool MayOpen(const std::string& device);

// The group that owns `device`, by name (its number when it has no name); empty when the
// device cannot be looked at.
std::string OwningGroup(const std::string& device);

} // namespace kxr
