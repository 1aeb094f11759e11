// The control-byte markers (platform/core/ControlMarkers.cpp) on the bytes a keyboard can send,
// as the views show them: each byte a character of the ANSI code page, control characters
// marked ("⟨ESC⟩", "⟨81⟩"), on one line (labels, kxr-check) or with line breaks kept (the log).
//   - The shown text reads back, by a reading of the tests' own (MarkerReading.h), to exactly
//     the bytes received: so two different byte strings never show as the same text, and no
//     bytes can pass for a marker.
//   - No control character is left (but CR, LF and TAB where line breaks are kept), and the
//     text is valid in the views' encodings: UTF-16 without surrogates for the windows, and
//     for kxr-check well-formed UTF-8 of the same text.
#include "FuzzTarget.h"
#include "MarkerReading.h"
#include "Property.h"
#include "ShownText.h"
#include "Utf8Reading.h"

#include <kxr/CodePage.h>
#include <kxr/ControlMarkers.h>

using namespace kxr;

namespace {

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
    const std::optional<std::u16string> read = ReadMarkers(shown);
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
