#pragma once

// How the Win32 backend tells a failed call of the system: where it failed, in the system's own
// words. One helper for every call whose failure the program cannot go on past (ESystemError);
// the serial component's calls tell theirs as EAfComPortCoreError, with the same text.

#include <kxr/Exceptions.h>

#include <string>
#include <string_view>
#include <windows.h>

namespace kxr::win32 {

// The system's own text for `error`, without its line break and full stop ("File not found"),
// or "error N" when the system has none.
std::string SystemErrorText(DWORD error);

// "<what>: <the system's text for error>". `what` says which call failed and for what
// ("CreateWindowExW for a timer").
ESystemError SystemError(const std::string& what, DWORD error);

// Throws SystemError("<call> for <purpose>", GetLastError()), for a call of the system that has
// just failed ("CreateWindowExW", "a timer"): the error is read before anything else can change
// it, the text made afterwards.
[[noreturn]] void ThrowLastError(const char* call, std::string_view purpose);

} // namespace kxr::win32
