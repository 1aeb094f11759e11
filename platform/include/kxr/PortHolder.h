#pragma once

#include <memory>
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

// One look at the files every process holds open, for a program that opens many ports in one go
// (kxr-check --all): its HolderOf answers from that look instead of looking at every process
// again for each device, which on a busy machine costs a look at thousands of open files per
// port. A program that opens a device after the look is not seen: keep it no longer than the
// opening takes, and hand it to each opening (TAfComPort::Open).
class HolderSnapshot {
public:
    HolderSnapshot();
    ~HolderSnapshot();
    HolderSnapshot(const HolderSnapshot&) = delete;
    HolderSnapshot& operator=(const HolderSnapshot&) = delete;

    // Who held `device` open when the look was taken, as kxr::HolderOf tells it.
    std::optional<PortHolder> HolderOf(const std::string& device) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kxr
