#pragma once

#include "BenchResult.h"
#include "CheckLinkScreen.h"
#include "CheckOptions.h"
#include "DeviceBench.h"

#include <ostream>

// One run of kxr-check --all: every keyboard on the ports found at once (DeviceBench: each port
// asked [Status?], one reply wait), then all of them checked side by side (CheckSteps). Runs on
// the thread that initialised the application; handles messages only while it waits.
class BenchCheck {
public:
    // `record`, if any, takes the traffic of every port (--transcript).
    BenchCheck(const CheckOptions& options, std::ostream& progress,
               TrafficRecord* record = nullptr);

    // Errors of the port list itself pass out, as they do from the console's search.
    BenchResult Run();

private:
    CheckOptions options_;
    CheckLinkScreen screen_;
    DeviceBench bench_;
};
