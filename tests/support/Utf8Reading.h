/*
 * Decodes one sequence per pass, sized by its lead byte, and gives up on the whole text at the
 * first fault, so a caller never gets a partial result. Empty input gives an empty text, not none.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Strict UTF-8 for the tests' and fuzz targets' checks: the UTF-16 of a text that is well-formed
// UTF-8 (shortest forms, no surrogates, nothing above U+10FFFF), none for any other.
inline std::optional<std::u16string> ReadUtf8(std::string_view bytes) {
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = lead < 0x80                    ? 1
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > bytes.size())
            return std::nullopt;
        // The mask drops the length bits of the lead byte: for three bytes 0x7F >> 3 is 0x0F, so
        // 0xE2 leaves 2.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length: E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if ((length > 1 && c < shortest[length]) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return std::nullopt;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D DE00.
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
        i += static_cast<std::size_t>(length);
    }
    return text;
}
