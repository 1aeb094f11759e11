/*
 * Checks how kxr-check's command line becomes a CheckOptions, and what the user is told when it
 * cannot. Two tables drive most of it: rows of ParseCase list the arguments and the fields they
 * change from the defaults, rows of UsageCase list arguments that must throw std::invalid_argument
 * and a part of its message. Parsing touches no port or file here, so each row stands alone and
 * their order does not matter. A last test holds the help text to the options, the exit statuses
 * and the width of a terminal.
 */
#include "CheckOptions.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// Names a row in the test output. Each argument is printed quoted and escaped, so that an empty
// one, a space or a control character can be seen: {"--port", " 3"} gives "--port" " 3" with the
// quotes. No arguments at all give (none).
std::string Joined(const Args& args) {
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + testing::PrintToString(a);
    return text.empty() ? "(none)" : text;
}

struct ParseCase {
    Args args;
    // What parsing must give; the rest keeps its default.
    std::function<void(CheckOptions&)> expected;
};
// GoogleTest finds this by its name and the argument's type, and uses it to show the parameter.
// Without it a failing row would be shown as raw bytes, as the struct has no other way to be
// printed.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << Joined(c.args);
}

class CheckOptionsParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CheckOptionsParse, GivesTheOptionsAndFrames) {
    const CheckOptions got = CheckOptions::Parse(GetParam().args);
    // Starts from the defaults, and the row's function then sets what should differ. As the other
    // fields are compared too, an option that changes something it should not is caught as well. A
    // new field of CheckOptions needs its own comparison below.
    CheckOptions want;
    GetParam().expected(want);
    EXPECT_EQ(got.port, want.port);
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.waitMs, want.waitMs);
    EXPECT_EQ(got.quiet, want.quiet);
    EXPECT_EQ(got.json, want.json);
    EXPECT_EQ(got.record, want.record);
    EXPECT_EQ(got.transcript, want.transcript);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(got.help, want.help);
    EXPECT_EQ(got.version, want.version);
    EXPECT_EQ(got.doctor, want.doctor);
    EXPECT_EQ(got.all, want.all);
    // ASSERT rather than EXPECT: the loop indexes both lists, so it must not run when their
    // lengths differ.
    ASSERT_EQ(got.expectations.size(), want.expectations.size());
    for (std::size_t i = 0; i < got.expectations.size(); ++i) {
        EXPECT_EQ(got.expectations[i].field, want.expectations[i].field);
        EXPECT_EQ(got.expectations[i].value, want.expectations[i].value);
    }
    ASSERT_EQ(got.replies.size(), want.replies.size());
    for (std::size_t i = 0; i < got.replies.size(); ++i) {
        EXPECT_EQ(got.replies[i].frame, want.replies[i].frame);
        EXPECT_EQ(got.replies[i].reply, want.replies[i].reply);
    }
}

// The first row, without arguments, holds that an empty command line is valid and leaves the
// defaults alone. Values may follow their option as the next argument or after "=", and the rows
// mix both forms.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckOptionsParse,
    testing::Values(
        ParseCase{{}, [](CheckOptions&) {}},
        ParseCase{{"Led+Al", "[Buzzer-]", "Led/#"},
                  [](CheckOptions& o) {
                      // Brackets are added only where they are missing. "#" becomes 13 here
                      // because no --key is given.
                      o.frames = {"[Led+Al]", "[Buzzer-]", "[Led/13]"};
                  }},
        // The key may come after the commands that use it; only the first "#" is the key's.
        ParseCase{{"Led+#", "--key", "87", "Led-#"},
                  [](CheckOptions& o) {
                      // "Led+#" stands before --key and still gets 87, so the key can be filled in
                      // only once all arguments have been read.
                      o.key = 87;
                      o.frames = {"[Led+87]", "[Led-87]"};
                  }},
        ParseCase{{"--key=45", "a#b#"},
                  [](CheckOptions& o) {
                      o.key = 45;
                      o.frames = {"[a45b#]"};
                  }},
        ParseCase{{"--port", "3", "--wait=2000", "--quiet", "--json"},
                  [](CheckOptions& o) {
                      o.port = 3;
                      o.waitMs = 2000;
                      o.quiet = true;
                      o.json = true;
                  }},
        ParseCase{{"--port", "256", "--wait", "1", "-q"},
                  [](CheckOptions& o) {
                      // The highest port and the shortest wait that are accepted. The refused
                      // neighbours, 257 and 0, are in the usage table.
                      o.port = 256;
                      o.waitMs = 1;
                      o.quiet = true;
                  }},
        ParseCase{{"--record", "line 3.csv"}, [](CheckOptions& o) { o.record = "line 3.csv"; }},
        ParseCase{{"--transcript=unit 7.txt", "Led+Al"},
                  [](CheckOptions& o) {
                      o.transcript = "unit 7.txt";
                      o.frames = {"[Led+Al]"};
                  }},
        ParseCase{{"--expect", "firmware=1.00", "--expect=serial=A=1", "--expect", "date="},
                  [](CheckOptions& o) {
                      // Only the first "=" separates field from value, so "serial=A=1" expects
                      // "A=1". An empty value is accepted, while an empty field name is refused.
                      o.expectations = {{"firmware", "1.00"}, {"serial", "A=1"}, {"date", ""}};
                  }},
        // A reply check names the command as given or as framed.
        ParseCase{{"Led+Al", "--reply", "Led+Al=[Ok]", "--reply", "[Led+Al]=[Ok]"},
                  [](CheckOptions& o) {
                      o.frames = {"[Led+Al]"};
                      // The same check given twice is kept twice, and both spellings end up as the
                      // framed command.
                      o.replies = {{"[Led+Al]", "[Ok]"}, {"[Led+Al]", "[Ok]"}};
                  }},
        ParseCase{{"--reply", "Led+#=[Ok]", "Led+#", "--key", "14"},
                  [](CheckOptions& o) {
                      // The "#" in a reply check is filled in with the same key as the commands,
                      // and the check may come before the command it names. Otherwise "[Led+#]"
                      // would match none of the frames.
                      o.key = 14;
                      o.frames = {"[Led+14]"};
                      o.replies = {{"[Led+14]", "[Ok]"}};
                  }},
        // After "--" everything is a command, even what looks like an option.
        ParseCase{{"--", "--json", "-x"},
                  [](CheckOptions& o) {
                      // The "--" itself is dropped and does not become a command.
                      o.frames = {"[--json]", "[-x]"};
                  }},
        ParseCase{{"-"}, [](CheckOptions& o) { o.frames = {"[-]"}; }},
        // The longest frame the port's send queue takes.
        ParseCase{{std::string(2046, 'x')},
                  [](CheckOptions& o) { o.frames = {"[" + std::string(2046, 'x') + "]"}; }},
        ParseCase{{"--doctor", "--port", "3", "--json", "-q"},
                  [](CheckOptions& o) {
                      // --doctor goes together with these three options only; the others are
                      // refused in the usage table.
                      o.doctor = true;
                      o.port = 3;
                      o.json = true;
                      o.quiet = true;
                  }},
        // Every check of one keyboard applies to each keyboard of the bench.
        ParseCase{{"Led+Al", "--all", "-q", "--json", "--record", "bench.csv", "--expect",
                   "firmware=1.00"},
                  [](CheckOptions& o) {
                      o.all = true;
                      o.quiet = true;
                      o.json = true;
                      o.record = "bench.csv";
                      o.frames = {"[Led+Al]"};
                      o.expectations = {{"firmware", "1.00"}};
                  }},
        ParseCase{{"--help"}, [](CheckOptions& o) { o.help = true; }},
        ParseCase{{"-h"}, [](CheckOptions& o) { o.help = true; }},
        ParseCase{{"--version"}, [](CheckOptions& o) { o.version = true; }}));

struct UsageCase {
    Args args;
    // Only a part, so that a row can hold just the words that matter to it, such as the quoted
    // value.
    std::string message; // part of the message
};
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << Joined(c.args);
}

class CheckOptionsUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CheckOptionsUsage, IsRefusedWithAMessage) {
    try {
        // Parse has to throw. If it returns, FAIL ends the test as "accepted", and an exception of
        // another type is not caught here and fails the test too.
        CheckOptions::Parse(GetParam().args);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// Numbers are taken strictly: a sign, a leading space or a leading zero is refused, so "013" is no
// key although 13 is one. The command of 2047 characters is one too many, as its brackets make it
// 2049 bytes against a queue of 2048. In the row with "\x9B" the literal is split because the "e"
// after it would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckOptionsUsage,
    testing::Values(
        UsageCase{{"--fast"}, "unknown option '--fast'"}, UsageCase{{"-x"}, "unknown option '-x'"},
        UsageCase{{"--port"}, "--port needs a value"},
        UsageCase{{"--port", "0"}, "--port takes a number from 1 to 256, not '0'"},
        UsageCase{{"--port", "257"}, "not '257'"}, UsageCase{{"--port", "COM3"}, "not 'COM3'"},
        UsageCase{{"--port", "+3"}, "not '+3'"}, UsageCase{{"--port", " 3"}, "not ' 3'"},
        UsageCase{{"--port="}, "not ''"},
        UsageCase{{"--key", "12"}, "--key takes one of the keyboard's 38 keys"},
        UsageCase{{"--key", "20"}, "not '20'"}, UsageCase{{"--key", "88"}, "not '88'"},
        UsageCase{{"--key", "013"}, "not '013'"}, UsageCase{{"--key", "x"}, "not 'x'"},
        UsageCase{{"--wait", "0"}, "--wait takes a number from 1 to 60000"},
        UsageCase{{"--wait", "60001"}, "not '60001'"},
        UsageCase{{"--wait", "99999999999"}, "not '99999999999'"},
        UsageCase{{"--expect", "firmware"}, "--expect takes FIELD=VALUE, not 'firmware'"},
        UsageCase{{"--expect", "=1.00"}, "--expect takes FIELD=VALUE"},
        UsageCase{{"--expect", "Firmware=1.00"}, "not 'Firmware'"},
        UsageCase{{"--expect", "version=1"}, "not 'version'"},
        UsageCase{{"--reply", "[Ok]"}, "--reply takes COMMAND=REPLY"},
        UsageCase{{"--reply", "Led+Al=[Ok]"},
                  "--reply names [Led+Al], which is not among the commands to send"},
        UsageCase{{"Led+#", "--reply", "Led+13=[Ok]", "--key", "14"}, "--reply names [Led+13]"},
        UsageCase{{"--record", ""}, "--record needs a file name"},
        UsageCase{{"--transcript", ""}, "--transcript needs a file name"},
        UsageCase{{"--transcript"}, "--transcript needs a value"},
        UsageCase{{"--json=yes"}, "--json takes no value"},
        UsageCase{{""}, "an empty command sends nothing"},
        // The doctor looks at the machine; a check of the keyboard would go unmade.
        UsageCase{{"--doctor", "Led+Al"}, "--doctor sends no command"},
        UsageCase{{"--expect", "model=KXR38", "--doctor"}, "--doctor sends no command"},
        UsageCase{{"Led+Al", "--reply", "Led+Al=[Ok]", "--doctor"}, "--doctor sends no command"},
        UsageCase{{"--doctor", "--record", "x.csv"}, "it takes only --port, --json and --quiet"},
        UsageCase{{"--doctor", "--transcript", "t.txt"},
                  "it takes only --port, --json and --quiet"},
        UsageCase{{"--doctor=1"}, "--doctor takes no value"},
        UsageCase{{"--doctor", "--all"}, "--doctor sends no command"},
        // The bench is every port: one port asked for would leave the others unchecked.
        UsageCase{{"--all", "--port", "3"},
                  "--all checks the keyboards on every port: it takes "
                  "no --port"},
        UsageCase{{"--port=3", "--all"}, "it takes no --port"},
        UsageCase{{"--all=yes"}, "--all takes no value"},
        UsageCase{{"Led+Al", std::string(2047, 'x')},
                  "a command of 2049 bytes does not fit the port's send queue of 2048"},
        // What the user typed is quoted with its control characters marked: the message stays
        // on its line and does not act on the terminal.
        UsageCase{{"-\xD3=ye\x15son=yes"}, "unknown option '-\xD3=ye\u27E8NAK\u27E9son=yes'"},
        UsageCase{{"--port", "1\n2"}, "not '1\u27E8LF\u27E92'"},
        UsageCase{{"--x\x1b[2J=1"}, "--x\u27E8ESC\u27E9[2J takes no value"},
        UsageCase{{"--expect", "mod\xC2\x9B"
                               "el=1"},
                  "not 'mod\u27E89B\u27E9el'"},
        UsageCase{{"Led\r", "--reply", "Led\t=[Ok]"},
                  "--reply names [Led\u27E8HT\u27E9], which is not among"}));

TEST(CheckOptionsUsageText, NamesEveryOptionAndEveryExitStatus) {
    const std::string usage = CheckOptions::Usage();
    // rfind from position 0 can match only at the very start, so this asks whether the text begins
    // with the usage line.
    EXPECT_EQ(usage.rfind("Usage: kxr-check [options] [COMMAND...]\n", 0), 0u);
    for (const char* option : {"--port N", "--key N", "--wait MS", "--expect FIELD=VALUE",
                               "--reply COMMAND=REPLY", "--record FILE.csv", "--transcript FILE",
                               "--json", "--quiet", "--doctor", "--all", "--help", "--version",
                               "--plan FILE", "--answers yes|no", "--junit FILE", "--station",
                               "--scan", "--station-id ID", "--operator NAME", "--results STORE",
                               "--yield", "--since DATE", "--station ID"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    // The entry for --all includes its line break, so wrapping that paragraph differently in the
    // help text means changing it here too.
    for (const char* status :
         {"0 every check", "1 a check", "2 bad usage", "3 no keyboard", "4 the port was lost",
          "5 a report could not be written",
          "With --all: 0 every keyboard passed; 3 none\nwas found; else 4 when a keyboard was lost "
          "(it wins over 1), 1 when one failed.",
          "With --station: 0 when Ctrl+C ended it"})
        EXPECT_NE(usage.find(status), std::string::npos) << status;
    // Each line fits a terminal of 80 columns.
    std::size_t start = 0;
    // Walks the text newline by newline: `start` is the first character of the line and `end` its
    // newline, which is not counted in the width.
    for (auto end = usage.find('\n'); end != std::string::npos; end = usage.find('\n', start)) {
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

} // namespace
