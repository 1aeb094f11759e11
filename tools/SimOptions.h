#pragma once

#include "FaultModes.h"
#include "KeyboardState.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// The command line of kxr-sim.
struct SimOptions {
    int com = 0; // 0: the lowest free number
    KeyboardState::Identity identity;
    FaultModes faults;
    std::size_t floodBlock = 0; // 0: no flood
    // Bytes per second; 115200 bit/s carries about this many.
    static constexpr double DefaultFloodRate = 11520;
    double floodRate = DefaultFloodRate;
    bool help = false;

    // Parses the arguments after the program name. Throws std::invalid_argument with a
    // one-line message for an unknown option, a missing value or a value out of range.
    static SimOptions Parse(const std::vector<std::string>& args);
    static std::string Usage();
};
