#pragma once

#include "CheckOptions.h"
#include "CheckResult.h"

#include <vector>

namespace kxr {
class TAfComPort;
}
class DeviceExchange;
class DeviceLink;

// The check of the keyboards found, one or several side by side: the four identity queries,
// each asked of every keyboard before the one reply wait, then the commands, one at a time on
// each keyboard and every keyboard at once, each keyboard going on as soon as its own reply is
// in; then the checks. A keyboard whose line went, or that could not be written, stops there;
// the others go on. Runs on the thread that initialised the application; handles messages only
// while it waits.
class CheckSteps {
public:
    // One keyboard: its link's parts, and its result (the port already set).
    struct Keyboard {
        kxr::TAfComPort& comPort;
        DeviceExchange& exchange;
        const DeviceLink& link;
        CheckResult& result;
    };

    static void Run(const CheckOptions& options, const std::vector<Keyboard>& keyboards);
};
