#pragma once

#include <kxr/SystemCheck.h>

#include <optional>
#include <string>

namespace kxr {

// The latency timer of FTDI's USB serial adapters (driver ftdi_sio): the adapter holds what it
// received until its buffer fills or the timer runs out, 16 ms unless set, so a reply of a few
// bytes waits out the timer.

// The timer of the adapter behind tty `device` (/dev/ttyUSB0), in ms, from sysfs (read through
// SystemPath); none for a device whose driver has none.
std::optional<int> LatencyTimerMs(const std::string& device);

// The doctor's finding for the adapter of `port` ("COM3 /dev/ttyUSB0"), device `device`, whose
// timer is `ms`: up to 1 ms passes; more delays every reply that much, and the fix is the udev
// rule that sets 1 ms for every FTDI adapter.
SystemFinding LatencyFinding(const std::string& port, const std::string& device, int ms);

} // namespace kxr
