#pragma once

#include "CheckLinkScreen.h"
#include "CheckOptions.h"
#include "CheckResult.h"

#include <memory>
#include <ostream>
#include <string>

namespace kxr {
class TAfComPort;
}
class DeviceExchange;
class DeviceLink;
class TrafficRecord;

// One run of kxr-check on the console's own link: the device search (or the one port asked
// for), then the identity queries, the commands with their replies, and the checks
// (CheckSteps). Runs on the thread that initialised the application; handles messages only
// while it waits.
class KeyboardCheck {
public:
    // `record`, if any, takes the run's traffic (--transcript).
    KeyboardCheck(const CheckOptions& options, std::ostream& progress,
                  TrafficRecord* record = nullptr);
    ~KeyboardCheck();
    KeyboardCheck(const KeyboardCheck&) = delete;
    KeyboardCheck& operator=(const KeyboardCheck&) = delete;

    // Errors of the port list itself pass out, as they do from the console's search.
    CheckResult Run();

private:
    CheckOptions options_;
    CheckLinkScreen screen_;
    std::unique_ptr<kxr::TAfComPort> comPort_;
    std::unique_ptr<DeviceExchange> exchange_;
    std::unique_ptr<DeviceLink> link_;
};
