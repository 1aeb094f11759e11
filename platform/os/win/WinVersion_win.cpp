#include <kxr/WinVersion.h>

#include <cstring>
#include <windows.h>

namespace kxr::winapi {

// The caller's size goes to the system unchanged, so a wrong size fails as it does there. The
// record asked for is the extended one, large enough for either size the system accepts.
int SystemGetVersionExA(OSVERSIONINFOA* info) {
    ::OSVERSIONINFOEXA system{};
    system.dwOSVersionInfoSize = info->dwOSVersionInfoSize;
    if (!::GetVersionExA(reinterpret_cast<::OSVERSIONINFOA*>(&system)))
        return 0;
    info->dwMajorVersion = system.dwMajorVersion;
    info->dwMinorVersion = system.dwMinorVersion;
    info->dwBuildNumber = system.dwBuildNumber;
    info->dwPlatformId = system.dwPlatformId;
    static_assert(sizeof info->szCSDVersion == sizeof system.szCSDVersion);
    std::memcpy(info->szCSDVersion, system.szCSDVersion, sizeof info->szCSDVersion);
    return 1;
}

} // namespace kxr::winapi
