/*
 * Gets Windows' message for an error number as UTF-16 and trims its end.
 */
#include "SystemText_win.h"

#include <windows.h>

namespace kxr {

std::u16string SystemText(unsigned long error) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores its own buffer's address in `text`,
    // hence the cast; LocalFree must release it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string result;
    if (length > 0 && text)
        result.assign(reinterpret_cast<const char16_t*>(text), length);
    if (text)
        LocalFree(text);
    // "Denied.\r\n" loses "\n", "\r" and "." in turn.
    while (!result.empty() && (result.back() == u'\r' || result.back() == u'\n' ||
                               result.back() == u' ' || result.back() == u'.'))
        result.pop_back();
    if (result.empty()) {
        const std::string number = "error " + std::to_string(error);
        result.assign(number.begin(), number.end());
    }
    return result;
}

} // namespace kxr
