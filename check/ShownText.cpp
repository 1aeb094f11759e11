/*
 * ShownText and Utf8Text decode bytes from the ANSI code page, while ArgumentText copies them
 * undecoded and replaces only control characters.
 */
#include "ShownText.h"

#include <kxr/CodePage.h>
#include <kxr/ControlMarkers.h>

std::string ShownText(std::string_view bytes) {
    return Utf8(kxr::MarkControlCharacters(kxr::AnsiToUnicode(bytes), kxr::LineBreaks::Mark));
}

std::string Utf8Text(std::string_view bytes) {
    return Utf8(kxr::AnsiToUnicode(bytes));
}

std::string ArgumentText(std::string_view bytes) {
    const auto marked = [](unsigned char c) {
        return Utf8(kxr::MarkControlCharacters(std::u16string(1, c), kxr::LineBreaks::Mark));
    };
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // U+0080 to U+009F arrive as C2 80 to C2 9F.
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        // For C2 85 the second byte equals the code point, U+0085, so it alone is marked and both
        // are consumed; C2 A9 is copied unchanged.
        if (c < 0x20 || c == 0x7F)
            text += marked(c);
        else if (c == 0xC2 && next >= 0x80 && next <= 0x9F)
            text += marked(static_cast<unsigned char>(bytes[++i]));
        else
            text += bytes[i];
    }
    return text;
}
