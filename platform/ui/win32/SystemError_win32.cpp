/*
 * Builds a failure message in layers: SystemErrorText turns the system's wide text into a narrow
 * string, SystemError puts the failed call before it, and ThrowLastError supplies the code and
 * throws.
 */
#include "SystemError_win32.h"

#include "SystemText_win.h"

#include <kxr/CodePage.h>

namespace kxr::win32 {

std::string SystemErrorText(DWORD error) {
    return UnicodeToAnsi(SystemText(error));
}

ESystemError SystemError(const std::string& what, DWORD error) {
    return ESystemError(what + ": " + SystemErrorText(error));
}

void ThrowLastError(const char* call, std::string_view purpose) {
    const DWORD error = GetLastError();
    throw SystemError(std::string(call) + " for " + std::string(purpose), error);
}

} // namespace kxr::win32
