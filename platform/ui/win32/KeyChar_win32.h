#pragma once

#include <windows.h>

namespace kxr::win32 {

// The character of a WM_CHAR message as the key-press handlers see it: a byte of the ANSI code
// page (Enter 13, Escape 27, Backspace 8; a character the page lacks as "?").
char KeyByte(WPARAM character);

// The WM_CHAR parameter for a key that a handler replaced by `key`; the original parameter when
// the key is unchanged, so that characters outside the code page pass untouched.
WPARAM KeyCharacter(char key, char original, WPARAM originalCharacter);

} // namespace kxr::win32
