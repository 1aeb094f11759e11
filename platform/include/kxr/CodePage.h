#pragma once

#include <string>
#include <string_view>

namespace kxr {

// Bytes shown as characters of the system's ANSI code page: the real one on Windows,
// Windows-1252 (the Western default) on Linux. Every byte gives exactly one UTF-16 unit;
// nothing is dropped.
std::u16string AnsiToUnicode(std::string_view bytes);

// Characters typed by the user as bytes of the same code page; a character the code page
// cannot hold becomes "?".
std::string UnicodeToAnsi(std::u16string_view text);

} // namespace kxr
