#pragma once

#include "BenchResult.h"
#include "CheckLinkScreen.h"
#include "DeviceBench.h"

#include <ostream>

class Confirmation;
struct Plan;

// One run of kxr-check --all: every keyboard on the ports found at once (DeviceBench: each port
// asked [Status?], one reply wait), then the plan on all of them side by side (CheckSteps).
// Runs on the thread that initialised the application; handles messages only while it waits.
class BenchCheck {
public:
    // `record`, if any, takes the traffic of every port (--transcript).
    BenchCheck(bool quiet, std::ostream& progress, TrafficRecord* record = nullptr);

    // Errors of the port list itself pass out, as they do from the console's search.
    BenchResult Run(const Plan& plan, Confirmation* confirm);

private:
    CheckLinkScreen screen_;
    DeviceBench bench_;
};
