#pragma once

#include <optional>
#include <string>

namespace kxr {

// The COM numbers a port can have: COM1 to COM256. The search tries no other, the port map
// gives out no other.
constexpr int FirstComNumber = 1;
constexpr int LastComNumber = 256;

// The name of COM port `number`, as every message and report writes it: "COM3".
std::string ComName(int number);

// The device that opening COM port `number` opens: "COM%d" (or "\\.\COM%d" above 9) on
// Windows; on Linux the node that the port map gives that number. No value when the number
// has no device.
std::optional<std::string> ComDevicePath(int number);

// What a user who may not open `device` can do about it, in a few words; empty where the system
// has no such advice.
std::string AccessHint(const std::string& device);

// What decides who may open `device` now (on Linux its node, owner, group, mode and access
// list), as a value that changes whenever any of that changes; empty when the device is not
// there, and always where the system has no such thing (Windows).
std::string AccessState(const std::string& device);

} // namespace kxr
