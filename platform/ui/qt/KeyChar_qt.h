#pragma once

class QKeyEvent;

namespace kxr::qt {

// The character that a key press types, as the form's and the edit box's key-press handlers
// see it: Enter is 13, Escape 27, Backspace 8, printable keys their byte in the ANSI code page
// (a character the page lacks as "?"). -1 for keys that type nothing (arrows, function keys,
// bare modifiers).
int KeyPressChar(const QKeyEvent& event);

} // namespace kxr::qt
