/*
 * Checks the text rules of the bracketed protocol: how a command gets its frame, whether a reply
 * carries an expected word, and what value stands after that word. Each rule has a table of inputs
 * and expected results, which a parameterized fixture feeds one by one to a single test body, so a
 * new case is one more entry. The extraction table builds on the matching rule: a reply that does
 * not match gives "#ERR" instead of a value. The cases share no state and can run in any order.
 */
#include "Protocol.h"

#include <gtest/gtest.h>

namespace {

// Strings rather than character pointers, so that a case can hold a zero byte in the middle.
struct FrameCase {
    std::string text;
    std::string frame;
};
// PrintToString quotes and escapes, so blanks at the ends and zero bytes can be seen in a failure.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text) << " framed as " << testing::PrintToString(c.frame);
}

class FrameCommandTest : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameCommandTest, FramesAsTheRuleSays) {
    EXPECT_EQ(FrameCommand(GetParam().text), GetParam().frame);
}

// Each bracket is added only where it is missing, judged by the first and last byte alone: "["
// lacks its end and becomes "[]", and "a]b" becomes "[a]b]". Blanks and letter case are kept, and
// empty text stays empty instead of becoming "[]".
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCommandTest,
    testing::Values(FrameCase{"", ""}, FrameCase{"Status?", "[Status?]"},
                    FrameCase{"[Status?", "[Status?]"}, FrameCase{"Status?]", "[Status?]"},
                    FrameCase{"[Led+13]", "[Led+13]"}, FrameCase{"Led+13", "[Led+13]"},
                    FrameCase{"[Led+13", "[Led+13]"}, FrameCase{"Led+13]", "[Led+13]"},
                    FrameCase{"[", "[]"}, FrameCase{"]", "[]"}, FrameCase{" Led+13", "[ Led+13]"},
                    FrameCase{"Led+13 ", "[Led+13 ]"}, FrameCase{"a]b", "[a]b]"},
                    FrameCase{"led+13", "[led+13]"}, FrameCase{"#", "[#]"},
                    FrameCase{std::string("A\0B", 3), std::string("[A\0B]", 5)},
                    FrameCase{"[]", "[]"}, FrameCase{"[[x]]", "[[x]]"}));

struct MatchCase {
    std::string reply;
    std::string word;
    bool matches;
};
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.reply) << (c.matches ? " matches " : " does not match ")
        << testing::PrintToString(c.word);
}

class ReplyMatchesTest : public testing::TestWithParam<MatchCase> {};

// The middle of the reply is not examined, so anything may stand between the word and the last
// bracket.
TEST_P(ReplyMatchesTest, TestsFirstByteWordAndLastByte) {
    EXPECT_EQ(ReplyMatches(GetParam().reply, GetParam().word), GetParam().matches)
        << "reply '" << GetParam().reply << "' word '" << GetParam().word << "'";
}

// The word must follow the opening bracket directly, which rules out "[ Ready]". "[Ready][Ready]"
// passes because only its ends and the first word count. An empty reply fails even for an empty
// word, having no brackets.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyMatchesTest,
    testing::Values(
        MatchCase{"", "Ready", false}, MatchCase{"", "Firmware=", false}, MatchCase{"", "", false},
        MatchCase{"[Ready]", "Ready", true}, MatchCase{"[Ready to go]", "Ready", true},
        MatchCase{"[Ready, ok]", "Ready", true}, MatchCase{"[Ready]\r\n", "Ready", false},
        MatchCase{"[]", "Ready", false}, MatchCase{"[Rea]", "Ready", false},
        MatchCase{"[ready]", "Ready", false}, MatchCase{"[ Ready]", "Ready", false},
        MatchCase{"[Ready", "Ready", false}, MatchCase{"Ready]", "Ready", false},
        MatchCase{"Ready", "Ready", false}, MatchCase{"[Firmware=1.05]", "Firmware=", true},
        MatchCase{"[Firmware=1.05]", "SerialNo=", false},
        MatchCase{"[Ready][Ready]", "Ready", true},
        MatchCase{"[SerialNo=A0042]", "SerialNo=", true}, MatchCase{"[Ready 2]", "Ready", true},
        MatchCase{std::string("[Re\0dy]", 7), "Ready", false}));

struct ExtractCase {
    std::string reply;
    std::string word;
    // "#ERR" stands for a reply that does not match; an empty value is a valid result, as for
    // "[Firmware=]".
    std::string value;
};
void PrintTo(const ExtractCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.reply) << " after " << testing::PrintToString(c.word)
        << " gives " << testing::PrintToString(c.value);
}

class ExtractReplyValueTest : public testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractReplyValueTest, TakesWhatStandsBeforeTheLastByte) {
    EXPECT_EQ(ExtractReplyValue(GetParam().reply, GetParam().word), GetParam().value)
        << "reply '" << GetParam().reply << "' word '" << GetParam().word << "'";
}

// The opening bracket, the word and the last byte are cut off: "[Firmware=1.05]" has 15
// characters, less 1, 9 and 1 leaves the 4 of "1.05". Brackets further in belong to the value, as
// in "1.05][X". The literals with a zero byte are split after \0 because "\05" would be read as
// one octal escape, and their lengths are given so that the string does not end at the zero.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractReplyValueTest,
                         testing::Values(ExtractCase{"[Firmware=1.05]", "Firmware=", "1.05"},
                                         ExtractCase{"[Firmware=]", "Firmware=", ""},
                                         ExtractCase{"[Firmware=1.05]]", "Firmware=", "1.05]"},
                                         ExtractCase{"[Firmware=1.05][X]", "Firmware=", "1.05][X"},
                                         ExtractCase{"[SerialNo=123]", "Firmware=", "#ERR"},
                                         ExtractCase{"[Firmware=1.05", "Firmware=", "#ERR"},
                                         ExtractCase{"Firmware=1.05]", "Firmware=", "#ERR"},
                                         ExtractCase{"[SerialNo=A0042]", "SerialNo=", "A0042"},
                                         ExtractCase{"[Ready]", "Ready", ""},
                                         ExtractCase{"[Ready 2]", "Ready", " 2"},
                                         ExtractCase{"", "Firmware=", "#ERR"},
                                         ExtractCase{"", "", "#ERR"},
                                         ExtractCase{"[firmware=1.05]", "Firmware=", "#ERR"},
                                         ExtractCase{std::string("[Firmware=1\0"
                                                                 "5]",
                                                                 14),
                                                     "Firmware=",
                                                     std::string("1\0"
                                                                 "5",
                                                                 3)}));

} // namespace
