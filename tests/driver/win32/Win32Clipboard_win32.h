#pragma once

// The system's clipboard, as a program that copies or pastes uses it.
#include <string>

// Puts `text` (ASCII) on the clipboard as Unicode text, in place of what it held.
void PutOnClipboard(const std::string& text);
// The Unicode text on the clipboard; empty when it holds none.
std::u16string TextOnClipboard();
