#pragma once

#include <kxr/PortDevice.h>

#include <optional>
#include <string>
#include <vector>

namespace kxr {

// One thing looked at on this machine, and what was found.
struct SystemFinding {
    std::string topic; // what was looked at: "access", "ModemManager", "COM3"...
    bool ok = true;
    std::string text; // what was found, one line
    std::string fix;  // what to do about it; empty when there is nothing to do
};

// The machine's side of the serial ports whose COM numbers are given: one finding for each
// thing looked at, in a fixed order. On Linux: the user's access to each port's device and its
// group, ModemManager, the latency timer of each FTDI adapter, brltty, confinement in a snap or a
// flatpak, the port links folder. On Windows: a USB device that got many COM numbers.
std::vector<SystemFinding> CheckSerialSystem(const std::vector<int>& numbers);

// A rule that readies the machine for a keyboard: where it goes and how to install it.
struct KeyboardRule {
    std::string text;
    std::string file;
    std::vector<std::string> commands;
};

// The rule for the keyboard on `device`; none where the system needs none (a device that is not
// on USB, Windows).
std::optional<KeyboardRule> KeyboardRuleFor(const PortDevice& device);

} // namespace kxr
