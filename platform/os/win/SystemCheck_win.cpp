#include "ComNumbers_win.h"

#include <kxr/SystemCheck.h>

namespace kxr {

// Windows has no port groups, no modem or braille service that takes ports, no sandbox of the
// kind and no links folder: what it knows of each port is told with the port. What is left is
// the COM numbers it gave USB serial devices.
std::vector<SystemFinding> CheckSerialSystem(const std::vector<int>&) {
    return ComNumberFindings(ComNumberEntries());
}

// A COM port is every user's to open on Windows.
std::optional<KeyboardRule> KeyboardRuleFor(const PortDevice&) {
    return std::nullopt;
}

} // namespace kxr
