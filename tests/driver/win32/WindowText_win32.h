#pragma once

#include <string>
#include <windows.h>

// A window's text, and UTF-16 text as UTF-8 for the tests' messages and comparisons.
std::wstring TextOf(HWND window);
std::string Utf8(const std::wstring& text);
