/*
 * Finds the folder for this user's data on Windows and turns the program's UTF-8 paths into the
 * wide ones Windows takes. Text goes from UTF-16 to UTF-8 in one function and back in the other.
 */
#include "ResultsError.h"
#include "ResultsTarget.h"

#include <kxr/Utf8.h>

#include <windows.h>

#include <string>

std::string UserDataFolder() {
    // %LOCALAPPDATA%: this machine's own data, which roaming profiles do not carry around.
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH + 1);
    // 0 means there is no value to read; above MAX_PATH, n is the size the value would need, and
    // the buffer holds no usable text.
    if (n == 0 || n > MAX_PATH)
        throw ResultsError(ResultsError::Kind::Refused, "no data folder: LOCALAPPDATA is not set");
    std::u16string text(reinterpret_cast<const char16_t*>(buffer), n);
    for (auto& c : text)
        if (c == u'\\')
            c = u'/';
    return kxr::Utf8(text);
}

std::filesystem::path NativePath(const std::string& utf8) {
    // Converting zero bytes counts as an error for MultiByteToWideChar, so an empty path is
    // answered here.
    if (utf8.empty())
        return {};
    // The first call only measures: n is the length in UTF-16 units, without a terminator since
    // the byte count is given.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return std::filesystem::path(wide);
}
