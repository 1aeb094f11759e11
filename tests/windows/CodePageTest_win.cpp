// Bytes and characters in the system's ANSI code page.
#include <kxr/CodePage.h>

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

using namespace kxr;

namespace {

std::string AllBytes() {
    std::string bytes(256, '\0');
    for (int b = 0; b < 256; ++b)
        bytes[b] = static_cast<char>(b);
    return bytes;
}

TEST(CodePageWin, EveryByteIsOneCharacterAndComesBack) {
    const std::u16string text = AnsiToUnicode(AllBytes());
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(UnicodeToAnsi(text), AllBytes());
}

TEST(CodePageWin, AsciiIsItself) {
    EXPECT_EQ(AnsiToUnicode("[Led+13]"), u"[Led+13]");
    EXPECT_EQ(UnicodeToAnsi(u"[Status?]"), "[Status?]");
}

TEST(CodePageWin, CharactersTheCodePageLacksBecomeQuestionMarks) {
    // Neither CJK nor Cyrillic is in a Western code page, and no near match is made.
    if (GetACP() != 1252)
        GTEST_SKIP() << "ANSI code page " << GetACP();
    EXPECT_EQ(UnicodeToAnsi(u"a\u4E2D\u0416\u0101"), "a???");
}

// Under a Western code page the bytes show as Windows-1252 characters, as on Linux.
TEST(CodePageWin, Windows1252Bytes) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "ANSI code page " << GetACP();
    EXPECT_EQ(AnsiToUnicode("\x80\x81\x9F\xA0\xE9\xFF"), u"\u20AC\u0081\u0178\u00A0\u00E9\u00FF");
    EXPECT_EQ(UnicodeToAnsi(u"\u20AC\u00E9"), "\x80\xE9");
}

} // namespace
