/*
 * Pins the conversion between single bytes and UTF-16 text, then the marking that makes control
 * characters visible. The first tests send bytes through AnsiToUnicode and UnicodeToAnsi; the
 * later ones give text to MarkControlCharacters and compare the names it writes between the
 * brackets U+27E8 and U+27E9. Both halves meet in the last test, which converts all the bytes and
 * finds neither bracket among the results.
 */
#include <kxr/CodePage.h>
#include <kxr/ControlMarkers.h>

#include <gtest/gtest.h>
#include <set>

using namespace kxr;

namespace {

TEST(CodePageTest, EveryByteIsOneCharacterAndGoesBackToItself) {
    std::string all;
    // The counter is an int because an unsigned char could not reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string text = AnsiToUnicode(all);
    // A size of 256 shows that no byte is dropped or widened to two units; the way back then shows
    // that no two bytes share a character.
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(UnicodeToAnsi(text), all);
}

TEST(CodePageTest, WesternMapping) {
    struct Case {
        unsigned char byte;
        char16_t shown;
    };
    for (const Case c :
         {Case{'A', u'A'}, Case{0x00, 0x0000}, Case{0x80, 0x20AC}, Case{0x81, 0x0081},
          Case{0x8A, 0x0160}, Case{0x99, 0x2122}, Case{0x9F, 0x0178}, Case{0xA0, 0x00A0},
          Case{0xE9, 0x00E9}, Case{0xFF, 0x00FF}}) {
        // Built by count and character, since a C string made from the byte 0x00 would be empty.
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(AnsiToUnicode(byte), std::u16string(1, c.shown)) << int(c.byte);
    }
}

TEST(CodePageTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // U+4E2D and U+2400 each give one question mark, while the euro sign U+20AC returns to its
    // byte 0x80.
    EXPECT_EQ(UnicodeToAnsi(u"a\u4E2D\u2400b\u20AC"), "a??b\x80");
}

struct MarkCase {
    std::u16string text;
    LineBreaks lineBreaks;
    std::u16string shown;
};
void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text)
        << (c.lineBreaks == LineBreaks::Keep ? " in a view" : " on one line") << " shown as "
        << testing::PrintToString(c.shown);
}

class MarkControlCharactersTest : public testing::TestWithParam<MarkCase> {};

TEST_P(MarkControlCharactersTest, ControlsBecomeTheirNames) {
    EXPECT_EQ(MarkControlCharacters(GetParam().text, GetParam().lineBreaks), GetParam().shown);
}

const LineBreaks kView = LineBreaks::Keep;
const LineBreaks kLine = LineBreaks::Mark;

// Keep leaves carriage return, line feed and tab alone but still names other controls, such as
// NUL; Mark names those three as well. The NUL row gives its length of 3, as the text would
// otherwise stop after "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkControlCharactersTest,
    testing::Values(MarkCase{u"", kView, u""}, MarkCase{u"[Ready]", kView, u"[Ready]"},
                    MarkCase{u"a\r\nb\tc\n", kView, u"a\r\nb\tc\n"},
                    MarkCase{u"a\r\nb\tc", kLine, u"a\u27E8CR\u27E9\u27E8LF\u27E9b\u27E8HT\u27E9c"},
                    MarkCase{std::u16string(u"a\0b", 3), kView, u"a\u27E8NUL\u27E9b"},
                    MarkCase{u"\x01\x07\x1B\x1F", kView,
                             u"\u27E8SOH\u27E9\u27E8BEL\u27E9\u27E8ESC\u27E9\u27E8US\u27E9"},
                    MarkCase{u"\x7F", kLine, u"\u27E8DEL\u27E9"},
                    MarkCase{u"x\u0081y", kView,
                             u"x\u27E8"
                             u"81\u27E9y"},
                    // The code page's other undefined bytes: hex digits in capitals, as 81 is.
                    MarkCase{u"\u008D\u008F\u0090\u009D", kLine,
                             u"\u27E8"
                             u"8D\u27E9\u27E8"
                             u"8F\u27E9\u27E8"
                             u"90\u27E9\u27E8"
                             u"9D\u27E9"},
                    MarkCase{u"\u20AC\u00E9\u2039", kLine, u"\u20AC\u00E9\u2039"}));

TEST(MarkControlCharacters, DifferentControlsNeverLookAlike) {
    // A set drops duplicates, so two controls with the same marker would leave it one short of the
    // 38 inputs.
    std::set<std::u16string> shown;
    for (char16_t c = 0; c < 0x20; ++c)
        shown.insert(MarkControlCharacters(std::u16string(1, c), kLine));
    shown.insert(MarkControlCharacters(u"\x7F", kLine));
    for (const char16_t c : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        shown.insert(MarkControlCharacters(std::u16string(1, c), kLine));
    EXPECT_EQ(shown.size(), 32u + 1u + 5u);
}

TEST(MarkControlCharacters, MarkersCannotBeReceivedText) {
    // Every byte shows as a character of the code page; the markers' brackets are none of them.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string received = AnsiToUnicode(all);
    EXPECT_EQ(received.find(u'\u27E8'), std::u16string::npos);
    EXPECT_EQ(received.find(u'\u27E9'), std::u16string::npos);
}

} // namespace
