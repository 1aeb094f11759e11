#pragma once

#include <string>
#include <windows.h>

// UTF-16 text (a window's, kxr::win32::WindowText) as UTF-8 for the tests' messages and
// comparisons.
std::string Utf8(const std::wstring& text);
// A window's class name, and whether it is `name` (compared without regard to case: Wine
// registers "RichEdit50W").
std::wstring ClassOf(HWND window);
bool IsClass(HWND window, const wchar_t* name);
// Whether the window belongs to this thread (the test program's own).
bool OwnWindow(HWND window);
