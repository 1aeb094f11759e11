#pragma once

#include <string>

namespace kxr {

// What the system tells of a device is read through SystemPath (a test's fixture stands in for
// the machine); who holds a device is kxr::HolderOf (<kxr/PortHolder.h>), from the descriptors
// under /proc of the processes this user may inspect.

// Whether this user may open `device` for reading and writing (false only for a refusal).
bool MayOpen(const std::string& device);

} // namespace kxr
