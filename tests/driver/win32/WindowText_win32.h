#pragma once

#include <string>
#include <windows.h>

// A window's text, and UTF-16 text as UTF-8 for the tests' messages and comparisons.
std::wstring TextOf(HWND window);
std::string Utf8(const std::wstring& text);
// A window's class name, and whether it is `name` (compared without regard to case: Wine
// registers "RichEdit50W").
std::wstring ClassOf(HWND window);
bool IsClass(HWND window, const wchar_t* name);
// Whether the window belongs to this thread (the test program's own).
bool OwnWindow(HWND window);
