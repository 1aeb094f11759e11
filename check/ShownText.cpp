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
        if (c < 0x20 || c == 0x7F)
            text += marked(c);
        else if (c == 0xC2 && next >= 0x80 && next <= 0x9F)
            text += marked(static_cast<unsigned char>(bytes[++i]));
        else
            text += bytes[i];
    }
    return text;
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
