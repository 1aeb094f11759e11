#pragma once

#include <cstdint>
#include <optional>

// The operating system's version record and query, under their Windows names. They live in
// a namespace of their own so that a file which also includes <windows.h> can tell the two
// apart.
namespace kxr::winapi {

struct OSVERSIONINFOA {
    std::uint32_t dwOSVersionInfoSize = 0;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;
    char szCSDVersion[128] = {};
};

// Fills `info` (whose dwOSVersionInfoSize the caller sets); nonzero on success, zero on
// failure. Windows asks the system; Linux answers platform 2, version 10.0.
int GetVersionExA(OSVERSIONINFOA* info);

// Test seam: while an answer is set, GetVersionExA gives it instead of asking the system;
// an answer holding no record makes the call fail. std::nullopt goes back to the system.
struct VersionAnswer {
    std::optional<OSVERSIONINFOA> record;
};
void SetVersionAnswer(std::optional<VersionAnswer> answer);

// What the system itself answers (the per-OS part behind GetVersionExA).
int SystemGetVersionExA(OSVERSIONINFOA* info);

} // namespace kxr::winapi
