#include "SystemError_win32.h"

namespace kxr::win32 {

std::string SystemErrorText(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result;
    if (length > 0 && text)
        result.assign(text, length);
    if (text)
        LocalFree(text);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' ||
                               result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    if (result.empty())
        result = "error " + std::to_string(error);
    return result;
}

ESystemError SystemError(const std::string& what, DWORD error) {
    return ESystemError(what + ": " + SystemErrorText(error));
}

void ThrowLastError(const char* call, std::string_view purpose) {
    const DWORD error = GetLastError();
    throw SystemError(std::string(call) + " for " + std::string(purpose), error);
}

} // namespace kxr::win32
