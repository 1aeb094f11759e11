#pragma once

#include <kxr/Utf8.h>

#include <string>
#include <string_view>

// Bytes from the keyboard as kxr-check prints them, in UTF-8. The keyboard's bytes are
// characters of the ANSI code page, as in the console.

// Control bytes marked by name, as the console's labels show them ("[Ok⟨ESC⟩]"), so that a
// reply stays on its line of the report and nothing in it acts on the terminal.
std::string ShownText(std::string_view bytes);
// Every byte as its character, control bytes included: for JSON, which escapes them.
std::string Utf8Text(std::string_view bytes);
// An argument from the command line as a message quotes it: its bytes as given (in the
// terminal's own encoding), the control characters marked as above, so that a message stays on
// its line and nothing in it acts on the terminal: C0, DEL, and C1 as UTF-8 encodes them.
std::string ArgumentText(std::string_view bytes);
// UTF-16 as UTF-8 (a lone surrogate becomes U+FFFD), as the stand-in layer writes it.
using kxr::Utf8;
