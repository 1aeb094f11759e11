#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kxr::os {

// Whether `text` is one or more decimal digits and nothing else.
inline bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where the system's own file `path` (an absolute path under /sys, /proc, /dev, /etc or /run)
// is read: below $KXR_SYSTEM_ROOT when that is set, so that tests can stand a fixture folder
// in for the machine; the path itself otherwise.
inline std::string SystemPath(std::string_view path) {
    const char* root = std::getenv("KXR_SYSTEM_ROOT");
    return (root ? std::string(root) : std::string()) + std::string(path);
}

// The path with its symbolic links resolved; the path itself when it cannot be resolved.
inline std::string Canonical(const std::string& path) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string result = resolved;
        std::free(resolved);
        return result;
    }
    return path;
}

} // namespace kxr::os
