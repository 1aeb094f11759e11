#include <kxr/ControlMarkers.h>

#include <cstdio>

namespace kxr {

namespace {

constexpr const char* kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                    "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                    "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

bool Marked(char16_t c, LineBreaks lineBreaks) {
    if (c == u'\r' || c == u'\n' || c == u'\t')
        return lineBreaks == LineBreaks::Mark;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

void AppendMarker(std::u16string& shown, char16_t c) {
    char name[8];
    if (c < 0x20)
        std::snprintf(name, sizeof name, "%s", kNames[c]);
    else if (c == 0x7F)
        std::snprintf(name, sizeof name, "DEL");
    else
        std::snprintf(name, sizeof name, "%02X", static_cast<unsigned>(c));
    shown.push_back(u'\u27E8');
    for (const char* p = name; *p; ++p)
        shown.push_back(static_cast<char16_t>(*p));
    shown.push_back(u'\u27E9');
}

} // namespace

std::u16string MarkControlCharacters(std::u16string text, LineBreaks lineBreaks) {
    std::u16string::size_type i = 0;
    while (i < text.size() && !Marked(text[i], lineBreaks))
        ++i;
    if (i == text.size())
        return text; // the usual case: nothing to mark, no copy
    std::u16string shown;
    // Room for twice the text, what a block of binary needs (a quarter of its bytes are control
    // bytes, each marker four or five characters long): made once rather than as it grows.
    shown.reserve(2 * text.size());
    shown.append(text, 0, i);
    for (; i < text.size(); ++i) {
        if (Marked(text[i], lineBreaks))
            AppendMarker(shown, text[i]);
        else
            shown.push_back(text[i]);
    }
    return shown;
}

} // namespace kxr
