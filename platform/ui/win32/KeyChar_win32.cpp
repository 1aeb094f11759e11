/*
 * Narrows a typed character to one byte for TakeKey's handlers, then widens their answer back.
 */
#include "KeyChar_win32.h"

#include "NativeControl_win32.h"

namespace kxr::win32 {

char KeyByte(WPARAM character) {
    const std::string byte = Ansi(std::wstring(1, static_cast<wchar_t>(character)));
    // A character that takes two bytes also becomes "?".
    return byte.size() == 1 ? byte[0] : '?';
}

WPARAM KeyCharacter(char key, char original, WPARAM originalCharacter) {
    // A handler's "?" for a character already seen as "?" counts as unchanged.
    if (key == original)
        return originalCharacter;
    const std::wstring text = Wide(std::string(1, key));
    return text.empty() ? originalCharacter : static_cast<WPARAM>(text[0]);
}

} // namespace kxr::win32
