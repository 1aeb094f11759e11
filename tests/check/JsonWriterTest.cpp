/*
 * Checks how bytes become JSON strings and text fit for a terminal, and how JsonWriter separates
 * nested values. Most checks are tables: a case struct holds the input and the expected text, a
 * TEST_P body compares them, and PrintTo lets GoogleTest show a failing case readably. Inputs that
 * hold a NUL are built with an explicit length, since a string made from a plain literal would end
 * there.
 */
#include "JsonWriter.h"

#include "ShownText.h"

#include <gtest/gtest.h>

namespace {

struct QuoteCase {
    std::string utf8;
    std::string json;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// QuoteCase; otherwise a failure would show the raw bytes of the struct.
void PrintTo(const QuoteCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.utf8) << " as " << c.json;
}

class JsonWriterQuoted : public testing::TestWithParam<QuoteCase> {};

TEST_P(JsonWriterQuoted, EscapesWhatJsonAndTerminalsNeed) {
    EXPECT_EQ(JsonWriter::Quoted(GetParam().utf8), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriterQuoted,
    testing::Values(QuoteCase{"", "\"\""}, QuoteCase{"[Ok]", "\"[Ok]\""},
                    QuoteCase{"a\"b\\c", "\"a\\\"b\\\\c\""}, QuoteCase{"\r\n\t", "\"\\r\\n\\t\""},
                    QuoteCase{std::string("\0\x01\x1b\x7f", 4), "\"\\u0000\\u0001\\u001B\\u007F\""},
                    // U+0081 and U+009F (C1 controls) are escaped; U+00A0 and the rest stay.
                    QuoteCase{"\xC2\x81\xC2\x9F\xC2\xA0\xE2\x82\xAC",
                              "\"\\u0081\\u009F\xC2\xA0\xE2\x82\xAC\""},
                    QuoteCase{"/", "\"/\""}));

TEST(JsonWriter, PutsCommasAndColonsWhereTheyBelong) {
    JsonWriter json;
    json.BeginObject();
    json.Key("a").Number(-1);
    // The outer array stays open after this statement; the next one adds "x" and closes it. The
    // two empty containers check that a comma follows a closed sibling but not an opening bracket.
    json.Key("b").BeginArray().Null().Bool(true).BeginObject().EndObject().BeginArray().EndArray();
    json.String("x").EndArray();
    json.Key("c").BeginObject().Key("d").Bool(false).EndObject();
    json.EndObject();
    EXPECT_EQ(json.Text(), "{\"a\":-1,\"b\":[null,true,{},[],\"x\"],\"c\":{\"d\":false}}");
}

struct ShownCase {
    std::string bytes;
    std::string shown;
    std::string utf8;
};
void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.bytes);
}

class ShownTextTest : public testing::TestWithParam<ShownCase> {};

// Both functions read the same bytes but treat controls differently: 0x81 is shown as a marked 81
// by ShownText and kept as U+0081 by Utf8Text.
TEST_P(ShownTextTest, MarksControlBytesOrKeepsThem) {
    EXPECT_EQ(ShownText(GetParam().bytes), GetParam().shown);
    EXPECT_EQ(Utf8Text(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTextTest,
    testing::Values(ShownCase{"[Ok]", "[Ok]", "[Ok]"},
                    ShownCase{std::string("[\0]", 3), "[\u27E8NUL\u27E9]", std::string("[\0]", 3)},
                    ShownCase{"[Ok]\r\n", "[Ok]\u27E8CR\u27E9\u27E8LF\u27E9", "[Ok]\r\n"},
                    ShownCase{"\x1b\x7f", "\u27E8ESC\u27E9\u27E8DEL\u27E9", "\x1b\x7f"},
                    // The ANSI code page: 0x80 is the euro sign, 0x81 a control.
                    ShownCase{"\x80\x81\xE9", "\u20AC\u27E881\u27E9\u00E9", "\u20AC\u0081\u00E9"}));

struct ArgumentCase {
    std::string bytes;
    std::string shown;
};
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.bytes);
}

class ArgumentTextTest : public testing::TestWithParam<ArgumentCase> {};

// Unlike ShownText, this does not decode through a code page: the two bytes C3 A9 come out as they
// went in.
TEST_P(ArgumentTextTest, KeepsTheBytesButMarksControls) {
    EXPECT_EQ(ArgumentText(GetParam().bytes), GetParam().shown);
}

// The literal is split before "2J" because a \x escape takes every hex digit that follows, and
// would swallow the 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentTextTest,
    testing::Values(ArgumentCase{"--port", "--port"}, ArgumentCase{"", ""},
                    // UTF-8 and bytes of other encodings stay as typed.
                    ArgumentCase{"mod\xC3\xA9le", "mod\xC3\xA9le"},
                    ArgumentCase{"\xD3\xC2", "\xD3\xC2"}, ArgumentCase{"\xC2\xA0", "\xC2\xA0"},
                    ArgumentCase{std::string("a\0\n\x1b\x7f", 5),
                                 "a\u27E8NUL\u27E9\u27E8LF\u27E9\u27E8ESC\u27E9\u27E8DEL\u27E9"},
                    // C1 controls as UTF-8 encodes them.
                    ArgumentCase{"\xC2\x9B"
                                 "2J",
                                 "\u27E89B\u27E9"
                                 "2J"},
                    ArgumentCase{"\xC2\x80\xC2\x9F", "\u27E880\u27E9\u27E89F\u27E9"}));

TEST(Utf8, EncodesEveryPlaneAndReplacesALoneSurrogate) {
    EXPECT_EQ(Utf8(u"A\u00E9\u27E8"), "A\u00E9\u27E8");
    // This character is a surrogate pair in UTF-16, so two units must be joined before encoding.
    EXPECT_EQ(Utf8(u"\U0001F600"), "\U0001F600");
    EXPECT_EQ(Utf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
}

} // namespace
