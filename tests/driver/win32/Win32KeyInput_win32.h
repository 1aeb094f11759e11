#pragma once

// Keys as the system's input (SendInput): the real key-down and key-up, with the modifier keys
// held around them.
#include <vector>
#include <windows.h>

// Adds the press and release of virtual key `code` with `modifiers` (UiDriver's Modifier) held.
void AddKey(std::vector<INPUT>& keys, WORD code, unsigned modifiers, bool extended = false);
// Adds the key that types `c` in the keyboard layout, with the Shift, Ctrl or Alt the layout
// needs for it besides `modifiers`; a character no key types goes as a character of its own.
void AddCharacter(std::vector<INPUT>& keys, wchar_t c, unsigned modifiers);
