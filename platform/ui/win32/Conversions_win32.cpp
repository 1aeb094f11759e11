/*
 * Converts colours and text between the library's forms and those Win32 takes; text passes through
 * UTF-16, copied unit for unit since wchar_t is 16 bits wide on Windows.
 */
#include "NativeControl_win32.h"

#include <kxr/CodePage.h>
#include <kxr/ControlMarkers.h>

namespace kxr::win32 {

COLORREF ToColorRef(TColor colour) {
    // A system colour names its role in the low byte: the colour scheme's entry of that index.
    if ((colour & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(static_cast<int>(colour & 0xFFu));
    // The top byte is dropped: 0x020000FF becomes 0x000000FF, red in a COLORREF.
    return static_cast<COLORREF>(colour & 0x00FFFFFFu);
}

std::wstring Wide(std::string_view bytes) {
    const std::u16string text = AnsiToUnicode(bytes);
    return std::wstring(text.begin(), text.end());
}

std::string Ansi(std::wstring_view text) {
    return UnicodeToAnsi(std::u16string(text.begin(), text.end()));
}

std::wstring Shown(std::string_view bytes, LineBreaks lineBreaks) {
    const std::u16string text = MarkControlCharacters(AnsiToUnicode(bytes), lineBreaks);
    return std::wstring(text.begin(), text.end());
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    // The reported length can exceed the real one, so the count copied decides, which also drops
    // the place kept for the terminating null: 4 for "COM3", 0 on failure.
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

} // namespace kxr::win32
