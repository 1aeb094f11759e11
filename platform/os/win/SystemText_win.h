#pragma once

#include <string>

namespace kxr {

// What the system says of an error number (GetLastError's): its own words, without the line
// break and full stop they end with; "error N" where it has none. The window's texts take it in
// the ANSI code page (UnicodeToAnsi), the command-line programs' in UTF-8 (Utf8).
std::u16string SystemText(unsigned long error);

} // namespace kxr
