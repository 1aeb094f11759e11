// Test plans as a production line writes them: what the reader takes, and every mistake told on
// one line with its place in the file, before anything is sent.
#include "PlanReader.h"

#include "KxrKeyboard.h"

#include <gtest/gtest.h>

namespace {

// Fixes the file name that begins the expected messages, and 13 as the key for a "#" in a step
// without keys.
Plan Read(const std::string& text) {
    return PlanReader::Read(text, "line.toml", 13);
}

TEST(PlanReader, TakesTheWholeForm) {
    const Plan plan = Read(R"(name = "KXR end of line"
[expect]
firmware = "2.10"
model = "KXR38"
[match]
serial = '^A\d{4}$'
[[step]]
name = "every LED on"
send = "Led+Al"
reply = "[Ok]"
timeout_ms = 250
retries = 1
[[step]]
send = "Led+#"
keys = "all"
reply = "[Ok]"
[[step]]
send = "Led-#"
keys = [13, 14, 87]
match = '^\[(Ok|Done)\]$'
[[step]]
send = "Buzzer+"
confirm = "Did the buzzer sound?"
[[step]]
send = "Date?"
match = '^\[Date=.*\]$'
min = 2024
max = 2030.5
)");
    EXPECT_EQ(plan.name, "KXR end of line");
    ASSERT_EQ(plan.expect.size(), 2u);
    // In the report's order, whatever the file's.
    EXPECT_EQ(plan.expect[0].field, "model");
    EXPECT_EQ(plan.expect[1].field, "firmware");
    // The version is kept as text: read as a number, 2.10 would be the same as 2.1.
    EXPECT_EQ(plan.expect[1].value, "2.10");
    ASSERT_EQ(plan.match.size(), 1u);
    // The pattern wants A and exactly four digits, so A0042 matches and A00421, with five, does
    // not. The plan has it in single quotes, where TOML leaves backslashes alone.
    EXPECT_TRUE(plan.match[0].pattern->Matches("A0042"));
    EXPECT_FALSE(plan.match[0].pattern->Matches("A00421"));
    ASSERT_EQ(plan.steps.size(), 5u);

    const PlanStep& led = plan.steps[0];
    EXPECT_EQ(led.name, "every LED on");
    // The plan leaves out the brackets and Frame adds them. The 13 has no effect here, as this
    // command has no "#".
    EXPECT_EQ(led.Frame(13), "[Led+Al]");
    EXPECT_EQ(led.expect, PlanStep::Expect::Exact);
    EXPECT_EQ(led.reply, "[Ok]");
    EXPECT_EQ(led.timeoutMs, 250);
    EXPECT_EQ(led.retries, 1);
    EXPECT_EQ(led.line, 7);

    const PlanStep& every = plan.steps[1];
    // "all" is expanded while reading into the keyboard's own list, in its order, so a step's keys
    // are always plain numbers by the time they are used.
    EXPECT_EQ(every.keys, std::vector<int>(KxrKeyboard::Keys.begin(), KxrKeyboard::Keys.end()));
    EXPECT_EQ(every.Frame(45), "[Led+45]");
    // A step without a name gets an empty one, even when it runs over keys; the key is added only
    // to a name that exists.
    EXPECT_EQ(every.NameFor(45), "");
    EXPECT_EQ(every.timeoutMs, PlanStep::DefaultTimeoutMs);
    EXPECT_EQ(every.retries, 0);

    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its arguments.
    EXPECT_EQ(plan.steps[2].keys, (std::vector<int>{13, 14, 87}));
    EXPECT_EQ(plan.steps[2].expect, PlanStep::Expect::Match);
    EXPECT_EQ(plan.steps[3].confirm, "Did the buzzer sound?");
    // With neither reply nor match, a step accepts any complete reply; confirm does not change
    // what is expected from the keyboard.
    EXPECT_EQ(plan.steps[3].expect, PlanStep::Expect::Any);
    // One step with confirm is enough: the other four here have none.
    EXPECT_TRUE(plan.AsksThePerson());
    // The limits are doubles, so the plan may give a whole number (2024) or a fraction (2030.5).
    EXPECT_EQ(plan.steps[4].min, 2024.0);
    EXPECT_EQ(plan.steps[4].max, 2030.5);
}

// Calls PlanReader::Read directly because the helper above fixes the key at 13. The 87 given here
// comes back as plan.defaultKey, and the first step, which lists no keys, puts it in place of "#".
// The second step also shows that a command may be written with its brackets already on.
TEST(PlanReader, AHashWithoutKeysIsTheKeyGivenAndAStepNamedWithKeysSaysIt) {
    const Plan plan = PlanReader::Read("name = 'p'\n[[step]]\nsend = 'Led/#'\n[[step]]\n"
                                       "name = 'blink'\nsend = '[Led/#]'\nkeys = [45]\n",
                                       "p.toml", 87);
    EXPECT_EQ(plan.steps[0].Frame(plan.defaultKey), "[Led/87]");
    EXPECT_EQ(plan.steps[1].NameFor(45), "blink (key 45)");
    EXPECT_FALSE(plan.AsksThePerson());
}

struct ErrorCase {
    // Becomes the end of the test's name through the lambda below the table, so it must be unique
    // and hold only letters, digits and underscores.
    const char* name;
    std::string plan;
    std::string message; // the whole message
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanReaderError : public testing::TestWithParam<ErrorCase> {};

TEST_P(PlanReaderError, IsOneLineWithItsPlace) {
    try {
        Read(GetParam().plan);
        // Reached only if the plan was accepted; without it, a mistake that goes unnoticed would
        // pass the test. An exception of another type is not caught here and fails the test as
        // well.
        ADD_FAILURE() << "taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(e.what(), GetParam().message);
    }
}

const std::string kName = "name = \"p\"\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanReaderError,
    testing::Values(
        ErrorCase{"syntax", kName + "[[step]]\nsend = \"Led+Al\nreply = 1\n",
                  "line.toml:3:15: Error while parsing string: unescaped control characters other "
                  "than TAB (U+0009) are explicitly prohibited"},
        // The library quotes what it saw; a line break in it is marked.
        ErrorCase{"syntax_quoting_a_line_break", "name =f\n",
                  "line.toml:1:8: Error while parsing boolean: expected 'false', saw "
                  "'f\u27E8LF\u27E9'"},
        ErrorCase{"unknown_key_in_a_step",
                  kName + "[[step]]\nsend = 'Led+Al'\ntiemout_ms = 5\n",
                  "line.toml:4:1: unknown key 'tiemout_ms' in a [[step]] (it takes name, send, "
                  "keys, reply, match, timeout_ms, retries, confirm, min and max)"},
        ErrorCase{"unknown_key_at_the_top", kName + "steps = 1\n",
                  "line.toml:2:1: unknown key 'steps' at the top of the plan (it takes name, "
                  "expect, match and step)"},
        ErrorCase{"unknown_field", kName + "[expect]\nfirmware = '1'\nversion = '2'\n",
                  "line.toml:4:1: unknown key 'version' in [expect] (it takes model, firmware, "
                  "date and serial)"},
        ErrorCase{"no_name", "[[step]]\nsend = 'Led+Al'\n",
                  "line.toml:1:1: the plan has no name (name = \"...\" at its top, for the "
                  "reports)"},
        ErrorCase{"no_send", kName + "[[step]]\nreply = '[Ok]'\n",
                  "line.toml:2:1: a [[step]] without send (the command it sends)"},
        ErrorCase{"key_not_on_the_keyboard", kName + "[[step]]\nsend = 'Led+#'\nkeys = [13, 20]\n",
                  "line.toml:4:13: the keyboard has no key 20 (its 38 keys are 13 to 87)"},
        ErrorCase{"keys_without_hash", kName + "[[step]]\nsend = 'Led+Al'\nkeys = 'all'\n",
                  "line.toml:4:8: keys are given but send has no \"#\" for them"},
        ErrorCase{"keys_neither_all_nor_a_list", kName + "[[step]]\nsend = 'Led+#'\nkeys = 'some'\n",
                  "line.toml:4:8: keys takes \"all\" or a list of keys, not \"some\""},
        ErrorCase{"bad_regex", kName + "[[step]]\nsend = 'Date?'\nmatch = '^[Date'\n",
                  "line.toml:4:9: match is not a usable regular expression: a [ without its ]"},
        ErrorCase{"back_reference", kName + "[match]\nserial = '(A)\\1'\n",
                  "line.toml:3:10: serial is not a usable regular expression: back-references "
                  "are not supported"},
        // The standard library reads these numbers without looking for overflow.
        ErrorCase{"back_reference_of_twenty_digits",
                  kName + "[match]\nserial = '(A)\\88888888888888888888'\n",
                  "line.toml:3:10: serial is not a usable regular expression: back-references "
                  "are not supported"},
        ErrorCase{"count_of_twenty_digits",
                  kName + "[match]\nserial = 'a{1,88888888888888888888}'\n",
                  "line.toml:3:10: serial is not a usable regular expression: too large once "
                  "compiled (more than 2000 states)"},
        ErrorCase{"regex_too_large", kName + "[match]\nserial = '(?:a?){5000}'\n",
                  "line.toml:3:10: serial is not a usable regular expression: too large once "
                  "compiled (more than 2000 states)"},
        ErrorCase{"min_above_max", kName + "[[step]]\nsend = 'Date?'\nmin = 2030\nmax = 2024\n",
                  "line.toml:5:7: min is above max"},
        ErrorCase{"reply_and_match",
                  kName + "[[step]]\nsend = 'Led+Al'\nreply = '[Ok]'\nmatch = 'Ok'\n",
                  "line.toml:5:9: a step takes reply (exactly) or match (a regular expression), "
                  "not both"},
        ErrorCase{"timeout_out_of_range", kName + "[[step]]\nsend = 'Led+Al'\ntimeout_ms = 0\n",
                  "line.toml:4:14: timeout_ms takes a whole number from 1 to 60000"},
        ErrorCase{"retries_not_a_number", kName + "[[step]]\nsend = 'Led+Al'\nretries = 'two'\n",
                  "line.toml:4:11: retries takes a whole number from 0 to 100"},
        ErrorCase{"send_not_a_string", kName + "[[step]]\nsend = 5\n",
                  "line.toml:3:8: send takes a string"},
        ErrorCase{"step_not_a_table_array", kName + "step = 'Led+Al'\n",
                  "line.toml:2:8: steps are written [[step]], one table each"},
        ErrorCase{"empty_confirm", kName + "[[step]]\nsend = 'Buzzer+'\nconfirm = ''\n",
                  "line.toml:4:11: confirm is empty: it asks the person nothing"},
        ErrorCase{"control_characters_marked",
                  kName + "[[step]]\nsend = 'Led+Al'\n\"a\\u001bb\" = 1\n",
                  "line.toml:4:1: unknown key 'a\u27E8ESC\u27E9b' in a [[step]] (it takes name, "
                  "send, keys, reply, match, timeout_ms, retries, confirm, min and max)"},
        // Characters beyond ASCII reach the library masked (toml++ 3.3 reaches undefined
        // behaviour on some of them), and its messages show them as they were.
        ErrorCase{"beyond_ascii_in_a_bare_key", kName + "k\u00E9y = 1\n",
                  "line.toml:2:2: Error while parsing key-value pair: expected '=', saw "
                  "'\u00E9'"},
        ErrorCase{"beyond_ascii_after_a_backslash", kName + "\"\"\"\\\u00A7\n",
                  "line.toml:2:5: Error while parsing string: unknown escape sequence "
                  "'\\\u00A7'"},
        ErrorCase{"c1_control_beyond_ascii", kName + "\u0088 = 1\n",
                  "line.toml:2:1: Error while parsing root table: expected keys, tables, "
                  "whitespace or comments, saw '\u27E888\u27E9'"},
        ErrorCase{"control_character", kName + "n = 5000\x02\n",
                  "line.toml:2:9: Error while parsing decimal integer: expected digit, saw "
                  "'\\u0002'"},
        ErrorCase{"command_beyond_the_send_queue",
                  kName + "[[step]]\nsend = '" + std::string(5000, 'x') + "'\n",
                  "line.toml:3:8: a command of 5002 bytes does not fit the port's send queue of "
                  "2048"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(PlanReader, TakesCharactersBeyondAsciiInStringsAndComments) {
    // In a TOML string of three quotes, a backslash at the end of a line drops the line break and
    // the blanks after it. So Led+ and Al§ join without a gap, while the blank before the
    // backslash in confirm stays. U+2028, a line separator in Unicode, does not end the name.
    const Plan plan = Read("name = \"Pr\u00FCfung \u00E9\u2028\" # \u00E9t\u00E9\n"
                           "[[step]]\nname = '\u00A7 1'\nsend = \"\"\"Led+\\\n  Al\u00A7\"\"\"\n"
                           "confirm = \"\"\"\u00C7a sonne \\\n  \u00A7?\"\"\"\n");
    EXPECT_EQ(plan.name, "Pr\u00FCfung \u00E9\u2028");
    EXPECT_EQ(plan.steps[0].name, "\u00A7 1");
    EXPECT_EQ(plan.steps[0].send, "Led+Al\u00A7");
    EXPECT_EQ(plan.steps[0].confirm, "\u00C7a sonne \u00A7?");
}

TEST(PlanReader, AFileThatCannotBeReadIsNamedWithTheSystemsReason) {
    try {
        // Depends on this path being absent from the machine. The message has no line or column,
        // since no text was read, and ends with the system's own wording.
        PlanReader::Load("/nonexistent/plan.toml", 13);
        ADD_FAILURE() << "taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot read the plan /nonexistent/plan.toml: No such file or directory");
    }
}

// What a step's reply comes to, by what the step expects.
struct JudgeCase {
    const char* name;
    std::string plan; // one step, after the name
    std::string reply;
    // Whether the reply arrived whole. When false, the text before it decides the message: empty
    // means no reply, a part such as "[O" means no complete reply.
    bool complete;
    bool passed;
    std::string why;
    // The number read from the reply. It is kept when it falls outside the limits, so that a
    // report can show it, and is empty when no number was read.
    std::optional<double> value;
};
void PrintTo(const JudgeCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanJudge : public testing::TestWithParam<JudgeCase> {};

TEST_P(PlanJudge, FollowsTheStep) {
    // The case's text follows the header of the plan's only step, hence steps[0]. It is read as a
    // real plan, so each case also depends on the reader taking it.
    const Plan plan = Read(kName + "[[step]]\n" + GetParam().plan);
    // Needs only the step and the text received, so judging is tested without a keyboard or a
    // port.
    const StepJudgement j = JudgeReply(plan.steps[0], GetParam().reply, GetParam().complete);
    EXPECT_EQ(j.passed, GetParam().passed);
    EXPECT_EQ(j.why, GetParam().why);
    EXPECT_EQ(j.value, GetParam().value);
}

// The checks run in order: complete, then reply or match, then the number, then its limits; the
// first that fails gives the reason. The number starts right after "=" and ends where the figures
// stop: "[Date=2026-01-15]" gives 2026, which fails min=2027 but still comes back as the value. A
// sign is taken, so +1.75 is 1.75. In the last case the 1 would satisfy min=0, but match has
// already failed and no value is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanJudge,
    testing::Values(
        JudgeCase{"any_complete", "send='A'", "[x]", true, true, "", {}},
        JudgeCase{"none", "send='A'\ntimeout_ms=80", "", false, false, "no reply within 80 ms", {}},
        JudgeCase{"incomplete", "send='A'", "[O", false, false,
                  "no complete reply within 500 ms", {}},
        JudgeCase{"exact", "send='A'\nreply='[Ok]'", "[Ok]", true, true, "", {}},
        JudgeCase{"exact_other", "send='A'\nreply='[Ok]'", "[ok]", true, false, "expected [Ok]",
                  {}},
        JudgeCase{"match", "send='A'\nmatch='\\[Ok\\]'", "[Ok]", true, true, "", {}},
        // Over the whole reply, not a part of it.
        JudgeCase{"match_part", "send='A'\nmatch='Ok'", "[Ok]", true, false,
                  "does not match Ok", {}},
        JudgeCase{"within", "send='A'\nmin=2024\nmax=2030", "[Date=2026-01-15]", true, true, "",
                  2026.0},
        JudgeCase{"below", "send='A'\nmin=2027", "[Date=2026-01-15]", true, false,
                  "2026 is below 2027", 2026.0},
        JudgeCase{"above", "send='A'\nmax=1.5", "[V=+1.75]", true, false, "1.75 is above 1.5",
                  1.75},
        JudgeCase{"negative", "send='A'\nmin=-10", "[T=-3.5]", true, true, "", -3.5},
        JudgeCase{"no_number", "send='A'\nmin=0", "[Ok]", true, false, "no number after \"=\"",
                  {}},
        JudgeCase{"not_a_number", "send='A'\nmin=0", "[V=x1]", true, false,
                  "no number after \"=\"", {}},
        // The reply must pass before its number is read.
        JudgeCase{"match_before_number", "send='A'\nmatch='x'\nmin=0", "[V=1]", true, false,
                  "does not match x", {}}),
    [](const testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

TEST(PlanRegex, TakesLongRepliesInLinearStackAndRefusesBeyondItsBound) {
    // Repeats a choice once for each character, which is the shape that makes a recursive matcher
    // go deepest; c? may be empty, so a text of a's alone matches.
    const auto any = PlanRegex::Compile("(a|b)*c?");
    // The library's default depth-first matcher recurses once per character here.
    EXPECT_TRUE(any->Matches(std::string(PlanRegex::MaxTextLength, 'a')));
    // The pattern itself would match one more a, so this false comes from the bound on the length.
    // Too long a text is a mismatch, not an exception.
    EXPECT_FALSE(any->Matches(std::string(PlanRegex::MaxTextLength + 1, 'a')));
    // Too long a pattern is refused when compiled, so a plan holding one fails while it is read,
    // before any step runs.
    EXPECT_THROW(PlanRegex::Compile(std::string(PlanRegex::MaxPatternLength + 1, 'a')),
                 std::invalid_argument);
}

// The counterpart of the twenty-digit cases in the error table: there the figures follow an open
// count or a lone backslash and are refused, here they are ordinary characters. In the last
// pattern {4} is a real count that ends before the hyphen, so the long figures after it belong to
// no count.
TEST(PlanRegex, LongFiguresThatAreNeitherCountNorBackReferenceAreText) {
    // A class holds { as a character; an escaped backslash or brace is one too.
    for (const char* pattern : {"[{]12345678901234567890", "\\\\12345678901234567890",
                                "\\{12345678901234567890", "A\\d{4}-12345678901234567890"})
        EXPECT_NO_THROW(PlanRegex::Compile(pattern)) << pattern;
    // Compiling is not enough: the figures must also be matched one by one as text, after the
    // brace that the class stands for.
    EXPECT_TRUE(PlanRegex::Compile("[{]12345678901234567890")->Matches("{12345678901234567890"));
}

} // namespace
