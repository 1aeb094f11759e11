#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// How a benchmark's times spread: the median, the 90th percentile and the maximum.
struct Spread {
    double median = 0, p90 = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) {
        return values[std::min(values.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(values.size())))];
    };
    return {at(0.5), at(0.9), values.back()};
}

// A steady clock's duration in milliseconds.
inline double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
