#pragma once

#include "CheckLinkScreen.h"
#include "CheckResult.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace kxr {
class TAfComPort;
}
class Confirmation;
class DeviceExchange;
class DeviceLink;
class TrafficRecord;
struct Plan;

// One run of kxr-check on the console's own link: the device search (or the one port asked
// for), then the plan on the keyboard found (CheckSteps). Runs on the thread that initialised
// the application; handles messages only while it waits.
class KeyboardCheck {
public:
    // `port`: probe only that COM number; none: search. `record`, if any, takes the run's
    // traffic (--transcript).
    KeyboardCheck(std::optional<int> port, bool quiet, std::ostream& progress,
                  TrafficRecord* record = nullptr);
    ~KeyboardCheck();
    KeyboardCheck(const KeyboardCheck&) = delete;
    KeyboardCheck& operator=(const KeyboardCheck&) = delete;

    // Errors of the port list itself pass out, as they do from the console's search.
    CheckResult Run(const Plan& plan, Confirmation* confirm);

private:
    std::optional<int> port_;
    CheckLinkScreen screen_;
    std::string lastBlock_;
    std::unique_ptr<kxr::TAfComPort> comPort_;
    std::unique_ptr<DeviceExchange> exchange_;
    std::unique_ptr<DeviceLink> link_;
};
