#pragma once

#include <optional>
#include <string>

// Text that the views (and kxr-check, and a saved traffic record) showed, read back as the
// characters received, by a reading written for the tests: every marker ("⟨ESC⟩", "⟨81⟩")
// stands for its control character, everything else for itself. None when a marker is broken
// or names no control character, or a closing bracket stands alone.
inline std::optional<char16_t> MarkedControl(const std::u16string& name) {
    static const char* const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                          "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                          "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                          "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    const std::string ascii(name.begin(), name.end());
    for (char16_t c = 0; c < 32; ++c) {
        if (ascii == names[c])
            return c;
    }
    if (ascii == "DEL")
        return u'\x7F';
    if (ascii.size() == 2 && ascii.find_first_not_of("0123456789ABCDEF") == std::string::npos) {
        const auto code = static_cast<char16_t>(std::stoi(ascii, nullptr, 16));
        if (code >= 0x80 && code <= 0x9F)
            return code;
    }
    return std::nullopt;
}

inline std::optional<std::u16string> ReadMarkers(const std::u16string& shown) {
    constexpr char16_t open = u'\u27E8';
    constexpr char16_t close = u'\u27E9';
    std::u16string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == close)
            return std::nullopt;
        if (shown[i] != open) {
            text.push_back(shown[i]);
            continue;
        }
        const std::size_t end = shown.find(close, i);
        if (end == std::u16string::npos)
            return std::nullopt;
        const std::optional<char16_t> control = MarkedControl(shown.substr(i + 1, end - i - 1));
        if (!control)
            return std::nullopt;
        text.push_back(*control);
        i = end;
    }
    return text;
}
