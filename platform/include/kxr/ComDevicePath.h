#pragma once

#include <optional>
#include <string>

namespace kxr {

// The device that opening COM port `number` opens: "COM%d" (or "\\.\COM%d" above 9) on
// Windows; on Linux the node that the port map gives that number. No value when the number
// has no device.
std::optional<std::string> ComDevicePath(int number);

} // namespace kxr
