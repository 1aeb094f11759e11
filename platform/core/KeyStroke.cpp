/*
 * Works out the character code that a key stroke gives, or -1 when it gives none.
 */
#include <kxr/CodePage.h>
#include <kxr/KeyStroke.h>

namespace kxr {

int KeyStroke::KeyPressChar() const {
    // Ctrl and Alt held together count as AltGr, whose characters are taken from `typed` below.
    const bool altGr = ctrl && alt;
    if (alt && !altGr)
        return -1;
    switch (key) {
    case Key::Enter:
        return ctrl ? 10 : 13;
    case Key::Escape:
        return 27;
    case Key::Backspace:
        return ctrl ? 127 : 8;
    case Key::Tab:
        return ctrl ? -1 : 9;
    case Key::Character:
        break;
    }
    if (ctrl && !altGr) {
        // Both cases of a letter give the same code: Ctrl with "c" or "C" gives 3.
        const char32_t c = base >= U'a' && base <= U'z' ? base - U'a' + U'A' : base;
        if (c >= U'A' && c <= U'Z')
            return static_cast<int>(c - U'A' + 1);
        if (c == U'[')
            return 27;
        if (c == U'\\')
            return 28;
        if (c == U']')
            return 29;
        return -1;
    }
    // A character above 0xFFFF does not fit the single UTF-16 unit made below.
    if (typed == 0 || typed > 0xFFFF)
        return -1;
    const std::string byte = UnicodeToAnsi(std::u16string(1, static_cast<char16_t>(typed)));
    // Without the unsigned cast, byte 0xFF could come out as -1, the answer for no character.
    return byte.size() == 1 ? static_cast<unsigned char>(byte[0]) : -1;
}

} // namespace kxr
