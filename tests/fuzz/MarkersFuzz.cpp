// The control-byte markers (platform/core/ControlMarkers.cpp) on the bytes a keyboard can send,
// as the views show them: each byte a character of the ANSI code page, control characters
// marked ("⟨ESC⟩", "⟨81⟩"), on one line (labels, kxr-check) or with line breaks kept (the log).
//   - The shown text reads back, by a reading written here, to exactly the bytes received: so
//     two different byte strings never show as the same text, and no bytes can pass for a
//     marker.
//   - No control character is left (but CR, LF and TAB where line breaks are kept), and the
//     text is valid in the views' encodings: UTF-16 without surrogates for the windows, and
//     for kxr-check well-formed UTF-8 of the same text.
#include "FuzzTarget.h"
#include "Property.h"
#include "ShownText.h"
#include "Utf8Reading.h"

#include <kxr/CodePage.h>
#include <kxr/ControlMarkers.h>

using namespace kxr;

namespace {

constexpr char16_t kOpen = u'\u27E8';
constexpr char16_t kClose = u'\u27E9';

// The names the markers carry, by the control character they stand for.
std::optional<char16_t> Control(const std::u16string& name) {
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

// The text a view showed, read back as the characters received: every marker stands for its
// control character, everything else for itself.
std::optional<std::u16string> ReadBack(const std::u16string& shown) {
    std::u16string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == kClose)
            return std::nullopt;
        if (shown[i] != kOpen) {
            text.push_back(shown[i]);
            continue;
        }
        const std::size_t close = shown.find(kClose, i);
        if (close == std::u16string::npos)
            return std::nullopt;
        const std::optional<char16_t> control = Control(shown.substr(i + 1, close - i - 1));
        if (!control)
            return std::nullopt;
        text.push_back(*control);
        i = close;
    }
    return text;
}

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

void CheckShown(const std::string& bytes, LineBreaks lineBreaks) {
    const std::u16string received = AnsiToUnicode(bytes);
    const std::u16string shown = MarkControlCharacters(received, lineBreaks);
    const auto what = [&] {
        return std::string(lineBreaks == LineBreaks::Keep ? " (line breaks kept)"
                                                          : " (on one line)") +
               " for '" + Printable(bytes) + "'";
    };
    const std::optional<std::u16string> read = ReadBack(shown);
    Require(read.has_value(), [&] { return "every marker is whole and names a control" + what(); });
    Require(UnicodeToAnsi(*read) == bytes,
            [&] { return "the shown text reads back to the bytes" + what(); });
    for (const char16_t c : shown) {
        Require(c < 0xD800 || c > 0xDFFF,
                [&] { return "no surrogate in the shown text" + what(); });
        const bool kept =
            lineBreaks == LineBreaks::Keep && (c == u'\r' || c == u'\n' || c == u'\t');
        Require(!IsControl(c) || kept, [&] { return "no control character is left" + what(); });
    }
}

void Run(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckShown(bytes, LineBreaks::Keep);
    CheckShown(bytes, LineBreaks::Mark);
    // kxr-check's report and CSV record.
    const std::string utf8 = ShownText(bytes);
    const std::optional<std::u16string> decoded = ReadUtf8(utf8);
    Require(decoded.has_value(),
            [&] { return "kxr-check shows well-formed UTF-8 for '" + Printable(bytes) + "'"; });
    Require(*decoded == MarkControlCharacters(AnsiToUnicode(bytes), LineBreaks::Mark), [&] {
        return "kxr-check shows the same text as a label for '" + Printable(bytes) + "'";
    });
}

const FuzzTarget kTarget{"markers", Run};

} // namespace
