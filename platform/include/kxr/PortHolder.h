#pragma once

#include <optional>
#include <string>

namespace kxr {

// A program other than this one that holds a serial device open.
struct PortHolder {
    int pid = 0;
    std::string program; // its name, as the process list shows it ("minicom")

    bool operator==(const PortHolder&) const = default;
};

// "minicom (pid 4711)".
std::string HolderText(const PortHolder& holder);

// The first process other than this one that holds `device` open, as far as the system lets
// this user see; none when no such process is seen, or where the system does not tell (on
// Windows). The program at the other end of a pseudo-terminal does not count.
std::optional<PortHolder> HolderOf(const std::string& device);

} // namespace kxr
