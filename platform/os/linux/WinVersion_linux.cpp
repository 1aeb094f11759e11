#include <kxr/WinVersion.h>

namespace kxr::winapi {

// Linux answers as a current Windows NT would, so the port list reads the device map, which
// the Linux registry serves from the port map.
int SystemGetVersionExA(OSVERSIONINFOA* info) {
    const std::uint32_t size = info->dwOSVersionInfoSize;
    *info = OSVERSIONINFOA{};
    info->dwOSVersionInfoSize = size;
    info->dwMajorVersion = 10;
    info->dwMinorVersion = 0;
    info->dwPlatformId = 2;
    return 1;
}

} // namespace kxr::winapi
