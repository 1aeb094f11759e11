#pragma once

namespace kxr {

// A key as a backend's keyboard reports it, and the character a key-press handler gets for it:
// the one the system the console was made for produces. Alt with a key types nothing (it is a
// menu key there); Ctrl with a letter types the control character of that letter (Ctrl+A is 1,
// Ctrl+[ 27, Ctrl+] 29), Ctrl+Enter a line feed (10), Ctrl+Backspace DEL (127); any other
// Ctrl combination nothing. AltGr (Ctrl and Alt together) types what the layout gives.
struct KeyStroke {
    enum class Key { Character, Enter, Escape, Backspace, Tab };
    Key key = Key::Character;
    // For Key::Character: the key's own character, unshifted ("A" for the A key, "]" for "]"),
    // and the character it types with the modifiers held (Shift included), 0 when none.
    char32_t base = 0;
    char32_t typed = 0;
    bool ctrl = false;
    bool alt = false;

    // The byte the handler gets (a character of the ANSI code page), or -1 for none.
    int KeyPressChar() const;
};

} // namespace kxr
