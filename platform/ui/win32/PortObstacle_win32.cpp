// Whether a COM port can be opened now, on Windows: by opening it as the serial component does
// and letting it go at once (the system tells nothing short of that). Linux answers without
// opening, in os/linux.
#include "CommErrors_win32.h"

#include <kxr/ComDevicePath.h>
#include <kxr/PortProblem.h>

#include <windows.h>

namespace kxr {

std::optional<EAfComPortCoreError> PortObstacle(int number) {
    const std::optional<std::string> device = ComDevicePath(number);
    if (!device)
        return NoSuchPortError(number);
    const std::string where = PortWhere(number, *device);
    HANDLE comm = CreateFileA(device->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (comm == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return EAfComPortCoreError(OpeningErrorText(where, win32::SystemErrorText(error)),
                                   win32::OpenFailureReason(error), *device);
    }
    // A name that leads to no serial port opens, and fails its first serial call.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    std::optional<EAfComPortCoreError> obstacle;
    if (!GetCommState(comm, &dcb)) {
        const DWORD error = GetLastError();
        obstacle = EAfComPortCoreError(
            OpeningErrorText(where, "GetCommState: " + win32::SystemErrorText(error)),
            win32::SetupFailureReason(error), *device);
    }
    CloseHandle(comm);
    return obstacle;
}

} // namespace kxr
