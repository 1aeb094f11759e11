#pragma once

// Keys as the system's input (SendInput): the real key-down and key-up, with the modifier keys
// held around them.
#include "UiDriver.h"

#include <vector>
#include <windows.h>

// Adds the press and release of virtual key `code` with `modifiers` (UiDriver's Modifier) held.
void AddKey(std::vector<INPUT>& keys, WORD code, unsigned modifiers, bool extended = false);
// Adds the press and release of `key`.
void AddNamedKey(std::vector<INPUT>& keys, NamedKey key, unsigned modifiers);
// Adds the key that types `c` in the keyboard layout, with the Shift, Ctrl or Alt the layout
// needs for it besides `modifiers`; a character no key types goes as a character of its own.
void AddCharacter(std::vector<INPUT>& keys, wchar_t c, unsigned modifiers);

// The control's window in front with the keyboard's focus, where the system's keys go.
void TakeKeyboard(kxr::TControl& control);
// Sends the keys to the control (taking the keyboard for it) and handles messages until the
// program has taken the last of them.
void SendKeys(kxr::TControl& control, const std::vector<INPUT>& keys);
