#include <kxr/CodePage.h>
#include <kxr/ControlMarkers.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

TEST(CodePageTest, EveryByteIsOneCharacterAndGoesBackToItself) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string text = AnsiToUnicode(all);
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
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(AnsiToUnicode(byte), std::u16string(1, c.shown)) << int(c.byte);
    }
}

TEST(CodePageTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(UnicodeToAnsi(u"a\u4E2D\u2400b\u20AC"), "a??b\x80");
}

struct MarkCase {
    std::u16string text;
    std::u16string shown;
};
void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text) << " shown as " << testing::PrintToString(c.shown);
}

class MarkControlCharactersTest : public testing::TestWithParam<MarkCase> {};

TEST_P(MarkControlCharactersTest, ControlsBecomeVisible) {
    EXPECT_EQ(MarkControlCharacters(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkControlCharactersTest,
                         testing::Values(MarkCase{u"", u""}, MarkCase{u"[Ready]", u"[Ready]"},
                                         MarkCase{u"a\r\nb\tc\n", u"a\r\nb\tc\n"},
                                         MarkCase{std::u16string(u"a\0b", 3), u"a\u2400b"},
                                         MarkCase{std::u16string(u"\0\0", 2), u"\u2400\u2400"},
                                         MarkCase{u"\x01\x1B\x1F", u"\u2401\u241B\u241F"},
                                         MarkCase{u"\x7F", u"\u2421"},
                                         MarkCase{u"x\u0081y", u"x\u27E8"
                                                               u"81\u27E9y"},
                                         MarkCase{u"\u20AC\u00E9", u"\u20AC\u00E9"}));

} // namespace
