/*
 * Reads an adapter's latency timer from sysfs and words the finding about it. The caller passes
 * the number from LatencyTimerMs on to LatencyFinding, which reads nothing itself and only builds
 * text.
 */
#include "LatencyTimer_linux.h"

#include "Paths_linux.h"

#include <cstdlib>
#include <fstream>

namespace kxr {

namespace {

constexpr int FtdiDefaultLatencyMs = 16;
// The advice echoes this rule inside single quotes, so it may hold double quotes but no single
// one.
const std::string FtdiLatencyRule = "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", "
                                    "DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"";
const std::string FtdiLatencyRuleFile = "/etc/udev/rules.d/70-kxr-ftdi-latency.rules";

} // namespace

std::optional<int> LatencyTimerMs(const std::string& device) {
    // "/dev/ttyUSB0" gives "ttyUSB0"; without a slash, find_last_of gives npos, npos + 1 wraps to
    // 0 and the whole name stays.
    const std::string tty = device.substr(device.find_last_of('/') + 1);
    std::ifstream file(os::SystemPath("/sys/class/tty/" + tty + "/device/latency_timer"));
    std::string value;
    // A missing file fails in getline, so no driver timer and unreadable text both end as none.
    if (!std::getline(file, value) || !os::AllDigits(value))
        return std::nullopt;
    return std::atoi(value.c_str());
}

SystemFinding LatencyFinding(const std::string& port, const std::string& device, int ms) {
    const std::string topic = "latency";
    if (ms <= 1)
        return {topic, true, port + ": FTDI adapter, latency timer " + std::to_string(ms) + " ms",
                {}};
    const std::string tty = device.substr(device.find_last_of('/') + 1);
    return {topic, false,
            port + ": FTDI adapter, latency timer " + std::to_string(ms) + " ms" +
                (ms == FtdiDefaultLatencyMs ? " (the driver's default)" : "") +
                ": every reply reaches the console up to " + std::to_string(ms) + " ms late",
            "set it to 1 ms for every FTDI adapter with a udev rule in " + FtdiLatencyRuleFile +
                ": echo '" + FtdiLatencyRule + "' | sudo tee " + FtdiLatencyRuleFile +
                "; sudo udevadm control --reload-rules; sudo udevadm trigger --action=add "
                "--subsystem-match=usb-serial (or until it is plugged again: echo 1 | sudo tee "
                "/sys/bus/usb-serial/devices/" +
                tty + "/latency_timer)"};
}

} // namespace kxr
