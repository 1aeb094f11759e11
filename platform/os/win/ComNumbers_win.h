#pragma once

#include <kxr/SystemCheck.h>

#include <string>
#include <vector>

namespace kxr {

// The COM numbers Windows has given USB serial devices, as its registry keeps them: a device that
// Windows tells apart by its serial number gets a number of its own, so on a bench where one unit
// follows another, every keyboard plugged leaves a number behind, until the numbers pass what
// the search tries.

// One device instance that has a COM number: its key under Enum ("USB\VID_1234&PID_ABCD\A0042",
// "FTDIBUS\VID_0403+PID_6001+A50A\0000") and its PortName ("COM7").
struct ComNumberEntry {
    std::string instance;
    std::string portName;
};

// Past this many COM numbers for one vendor and product, the doctor names it.
constexpr int ManyComNumbers = 4;

// The doctor's findings from the instances: one for each vendor and product with more than
// ManyComNumbers numbers, with the fix; or, when none has, one finding that says so.
std::vector<SystemFinding> ComNumberFindings(const std::vector<ComNumberEntry>& entries);

// Every instance of the USB and FTDI buses that has a COM number, from the registry (read-only).
std::vector<ComNumberEntry> ComNumberEntries();

} // namespace kxr
