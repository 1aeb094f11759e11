#include <kxr/ControlMarkers.h>

#include <cstdio>

namespace kxr {

std::u16string MarkControlCharacters(std::u16string text) {
    std::u16string::size_type i = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if ((c < 0x20 && c != u'\r' && c != u'\n' && c != u'\t') || (c >= 0x7F && c <= 0x9F))
            break;
    }
    if (i == text.size())
        return text; // the usual case: nothing to mark, no copy
    std::u16string shown = text.substr(0, i);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n' || c == u'\t') {
            shown.push_back(c);
        } else if (c < 0x20) {
            shown.push_back(static_cast<char16_t>(0x2400 + c));
        } else if (c == 0x7F) {
            shown.push_back(u'\u2421');
        } else if (c >= 0x80 && c <= 0x9F) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(c));
            shown.push_back(u'\u27E8');
            shown.push_back(static_cast<char16_t>(hex[0]));
            shown.push_back(static_cast<char16_t>(hex[1]));
            shown.push_back(u'\u27E9');
        } else {
            shown.push_back(c);
        }
    }
    return shown;
}

} // namespace kxr
