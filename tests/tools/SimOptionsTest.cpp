/*
 * Pins down how the emulator's command line becomes a SimOptions value: the defaults, both ways of
 * writing a value, the limits, and the refusals. Parse takes the arguments without the program
 * name and reports bad input by throwing std::invalid_argument with a text, so the tests need
 * neither a process nor a port.
 */
#include "SimOptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using std::chrono::milliseconds;

// An explicit "--com 0" is refused further down, so a com of 0 after parsing can only mean that no
// port was named. In the same way a floodBlock of 0 means no flood.
TEST(SimOptions, DefaultsAnswerPlainlyOnTheFirstFreePort) {
    SimOptions o = SimOptions::Parse({});
    EXPECT_EQ(o.com, 0);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.floodBlock, 0u);
    EXPECT_EQ(o.faults.delay, milliseconds(0));
    EXPECT_EQ(o.faults.splitGap, milliseconds(0));
    EXPECT_FALSE(o.faults.crlf || o.faults.silent || o.faults.lower || o.faults.controlBytes);
}

TEST(SimOptions, ReadsEveryOption) {
    // Mixes "--name value" with "--name=value", since both forms have to work side by side in one
    // call.
    SimOptions o = SimOptions::Parse({"--com",          "7",        "--firmware", "2.10",
                                      "--serial=A0042", "--model",  "KXR-J",      "--date",
                                      "12/03/2025",     "--delay",  "300",        "--split=250",
                                      "--crlf",         "--silent", "--lower",    "--control-bytes",
                                      "--flood",        "512",      "--rate",     "2048"});
    EXPECT_EQ(o.com, 7);
    EXPECT_EQ(o.identity.firmware, "2.10");
    EXPECT_EQ(o.identity.serialNo, "A0042");
    EXPECT_EQ(o.identity.model, "KXR-J");
    EXPECT_EQ(o.identity.date, "12/03/2025");
    EXPECT_EQ(o.faults.delay, milliseconds(300));
    EXPECT_EQ(o.faults.splitGap, milliseconds(250));
    EXPECT_TRUE(o.faults.crlf);
    EXPECT_TRUE(o.faults.silent);
    EXPECT_TRUE(o.faults.lower);
    EXPECT_TRUE(o.faults.controlBytes);
    EXPECT_EQ(o.floodBlock, 512u);
    EXPECT_EQ(o.floodRate, 2048.0);
}

TEST(SimOptions, HelpAndAnEmptyValue) {
    EXPECT_TRUE(SimOptions::Parse({"--help"}).help);
    EXPECT_TRUE(SimOptions::Parse({"-h"}).help);
    // An empty argument is a value, not a missing one, so the firmware text may be empty. A number
    // may not: "--com" with an empty value is in the refused table.
    EXPECT_EQ(SimOptions::Parse({"--firmware", ""}).identity.firmware, "");
    // The highest port accepted; 257 is refused below.
    EXPECT_EQ(SimOptions::Parse({"--com", "256"}).com, 256);
}

class SimOptionsRefused : public testing::TestWithParam<Args> {};

TEST_P(SimOptionsRefused, WithAMessage) {
    // Written out by hand so that the message can be checked as well. A return without an
    // exception reaches ADD_FAILURE, and an exception of another type leaves the test body and
    // fails it too.
    try {
        SimOptions::Parse(GetParam());
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
}

// Besides values out of range, this covers a number with trailing text ("3x"), a missing value, a
// rate without a flood, a switch given a value, an unknown option and a bare word without dashes.
INSTANTIATE_TEST_SUITE_P(Table, SimOptionsRefused,
                         testing::Values(Args{"--com", "0"}, Args{"--com", "257"},
                                         Args{"--com", "3x"}, Args{"--com", ""}, Args{"--com"},
                                         Args{"--delay", "-1"}, Args{"--split", "0"},
                                         Args{"--flood", "0"}, Args{"--rate", "100"},
                                         Args{"--flood", "64", "--rate", "0"}, Args{"--crlf=yes"},
                                         Args{"--bogus"}, Args{"COM3"}));

TEST(SimOptions, UsageNamesEveryOption) {
    std::string usage = SimOptions::Usage();
    // An option added to the parser should be added here too, or its absence from the help text
    // goes unnoticed.
    for (const char* option :
         {"--com", "--firmware", "--serial", "--model", "--date", "--delay", "--split", "--crlf",
          "--silent", "--lower", "--control-bytes", "--flood", "--rate", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
