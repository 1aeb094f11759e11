#pragma once

class QKeyEvent;

namespace kxr::qt {

// The character that a key press types, as the form's and the edit box's key-press handlers see
// it (KeyStroke's rule); -1 for keys that type nothing (arrows, function keys, bare modifiers,
// Alt combinations).
int KeyPressChar(const QKeyEvent& event);

} // namespace kxr::qt
