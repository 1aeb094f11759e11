/*
 * Small helpers over Win32 window queries; where a query fails, the class name comes back empty
 * and the ownership check answers false.
 */
#include "WindowText_win32.h"

#include <kxr/Utf8.h>

std::string Utf8(const std::wstring& text) {
    return kxr::Utf8(std::u16string(text.begin(), text.end()));
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

bool IsClass(HWND window, const wchar_t* name) {
    return lstrcmpiW(ClassOf(window).c_str(), name) == 0;
}

bool OwnWindow(HWND window) {
    return window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}
