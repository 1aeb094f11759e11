#pragma once

#include "CheckResult.h"

#include <functional>
#include <vector>

namespace kxr {
class TAfComPort;
}
class Confirmation;
class DeviceExchange;
class DeviceLink;
struct Plan;

// A test plan run on the keyboards found, one or several side by side: the four identity
// queries, each asked of every keyboard before the one reply wait, then the plan's steps, one
// at a time on each keyboard and every keyboard at once, each keyboard going on as soon as its
// own reply is complete (a step costs what the keyboard takes to answer); then the identity
// checks. A keyboard whose line went, or that could not be written, stops there, its remaining
// steps skipped; the others go on. Runs on the thread that initialised the application; handles
// messages only while it waits.
class CheckSteps {
public:
    // One keyboard: its link's parts (found and connected by the caller: the search, the
    // bench, or a station), and its result, the port already set.
    struct Keyboard {
        kxr::TAfComPort& comPort;
        DeviceExchange& exchange;
        const DeviceLink& link;
        CheckResult& result;
    };

    // What the caller does once a keyboard's identity is read, before its steps (a station
    // shows who the unit is and what the results store knows of it).
    using Identified = std::function<void(const CheckResult&)>;

    // Runs `plan` on every keyboard and fills in each result: its plan's name, identity, steps,
    // checks and times (`started` is set now unless the caller set it). `confirm` answers the
    // plan's questions; it may be none for a plan that asks nothing. `identified`, when given,
    // runs for each keyboard whose line is still there after the identity queries.
    static void Run(const Plan& plan, const std::vector<Keyboard>& keyboards,
                    Confirmation* confirm, const Identified& identified = {});
};
