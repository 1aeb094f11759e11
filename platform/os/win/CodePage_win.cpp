#include <kxr/CodePage.h>

#include <array>
#include <windows.h>

namespace kxr {

namespace {

// Each byte of the ANSI code page on its own, converted once. A byte that is no character by
// itself (a lead byte of a double-byte code page, or a hole in the code page) stands for the
// character of the same value, so that every byte still shows as one character.
const std::array<char16_t, 256>& ByteTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            wchar_t wide = 0;
            if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) == 1)
                t[b] = static_cast<char16_t>(wide);
            else
                t[b] = static_cast<char16_t>(b);
        }
        return t;
    }();
    return table;
}

} // namespace

std::u16string AnsiToUnicode(std::string_view bytes) {
    const auto& table = ByteTable();
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = table[static_cast<unsigned char>(bytes[i])];
    return text;
}

std::string UnicodeToAnsi(std::u16string_view text) {
    const auto& table = ByteTable();
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t c : text) {
        char out = '?';
        // ASCII is the same in every ANSI code page; the rest is looked up, so that what comes
        // back is exactly what a byte would show, and no near match ("best fit") is made.
        if (c < 0x80 && table[c] == c) {
            out = static_cast<char>(c);
        } else {
            for (int b = 0x80; b < 256; ++b) {
                if (table[b] == c) {
                    out = static_cast<char>(b);
                    break;
                }
            }
        }
        bytes.push_back(out);
    }
    return bytes;
}

} // namespace kxr
