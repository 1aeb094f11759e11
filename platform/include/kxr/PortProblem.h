#pragma once

#include <kxr/Exceptions.h>

#include <optional>
#include <string>

namespace kxr {

// Why a port could not be opened, told to a user: what keeps it ("in use by minicom (pid
// 4711)", "permission denied") and, where the system knows one, what to do about it.
struct PortProblem {
    std::string what;
    std::string fix; // empty when there is nothing to add
};

PortProblem ProblemOf(const EAfComPortCoreError& error);

// How a port that could not be opened is told, by every system alike. A port names its device
// in brackets, "COM3 (/dev/ttyUSB0)"; a failure to open it is "Error opening COM3
// (/dev/ttyUSB0): " and why, in the system's words; a number that leads to no device is "Port
// COM3 does not exist".
std::string PortWhere(int number, const std::string& device);
std::string OpeningErrorText(const std::string& where, const std::string& why);
EAfComPortCoreError NoSuchPortError(int number);

// What keeps COM `number` from being opened now, as opening it would report it, found without
// opening it where the system can tell (Linux: no such device, a program that holds it, a
// refusal); none when nothing does.
std::optional<EAfComPortCoreError> PortObstacle(int number);

// What to do about a port in use by `holder` (none: the system did not tell who), when a system
// service known to take serial ports may be the one; empty otherwise.
std::string InUseAdvice(const std::optional<PortHolder>& holder);

} // namespace kxr
