#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// A memory field of this process's /proc/self/status in kB (VmRSS, VmHWM); -1 when absent.
inline long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}
