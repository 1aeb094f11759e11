// kxr-check --station on a real terminal: its standard output is a pseudo-terminal that the test
// reads as a screen (libvterm lays out what the station writes). The verdict fills the
// terminal's width in colour and stays until the next unit starts; the shift's counts stay on a
// status line under the last line. Where escape sequences are not wanted (NO_COLOR, TERM=dumb)
// the same terminal gets plain lines.
#include "StationRig.h"
#include "StoreTestSupport.h"
#include "TerminalScreen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

constexpr int kRows = 40;
constexpr int kColumns = 100;
constexpr int kGreen = 2;
constexpr int kRed = 1;

// The row whose text, without the blanks before it, is `text`; -1 when none is.
int RowAlone(const TerminalScreen& term, const std::string& text) {
    for (int row = 0; row < term.Rows(); ++row) {
        const std::string line = term.Row(row);
        if (line.find_first_not_of(' ') != std::string::npos &&
            line.substr(line.find_first_not_of(' ')) == text)
            return row;
    }
    return -1;
}

// Rows holding the banner's large letters (full blocks).
std::vector<int> LetterRows(const TerminalScreen& term) {
    std::vector<int> rows;
    for (int row = 0; row < term.Rows(); ++row) {
        if (term.Row(row).find("\u2588") != std::string::npos)
            rows.push_back(row);
    }
    return rows;
}

// Whether every cell of `row` has the background `colour`: the banner's whole width.
bool RowColoured(const TerminalScreen& term, int row, int colour) {
    for (int column = 0; column < term.Columns(); ++column) {
        if (term.Background(row, column) != colour)
            return false;
    }
    return true;
}

int LastRowWithText(const TerminalScreen& term) {
    for (int row = term.Rows() - 1; row >= 0; --row) {
        if (!term.Row(row).empty())
            return row;
    }
    return -1;
}

TEST(StationOnATerminal, TheVerdictFillsTheWidthInColourUntilTheNextUnitAndTheCountsStayBelow) {
    TempFolder folder("kxr-station-terminal");
    StationRig rig(folder.Path() + "/results.sqlite");
    TerminalScreen term(kRows, kColumns);
    ChildProcess& station = rig.Start({}, "/dev/null", term.Device(), {{"TERM", "xterm"}});
    ASSERT_GE(term.WaitFor("Waiting for a keyboard...", 10s), 0) << term.Text();

    // A unit that passes: PASS on green in letters five rows high, the serial number under
    // them, every row of the banner green from the first column to the last.
    rig.Plug(3, {"--serial", "A0001"});
    const int unplug = term.WaitFor("Unplug the keyboard", 20s);
    ASSERT_GE(unplug, 0) << term.Text() << station.ErrorOutput();
    std::vector<int> letters = LetterRows(term);
    ASSERT_EQ(letters.size(), 5u) << term.Text();
    EXPECT_EQ(letters.back() - letters.front(), 4) << term.Text();
    int serial = RowAlone(term, "A0001");
    ASSERT_GT(serial, letters.back()) << term.Text();
    for (int row = letters.front() - 1; row <= serial; ++row)
        EXPECT_TRUE(RowColoured(term, row, kGreen)) << "row " << row << "\n" << term.Text();
    // Centred: as many blanks before the serial number as after it, give or take one.
    const std::string serialRow = term.Row(serial);
    const int before = static_cast<int>(serialRow.find("A0001"));
    EXPECT_LE(std::abs(before - (kColumns - before - 5)), 1) << serialRow;
    EXPECT_EQ(term.Find("FAIL"), -1) << term.Text();

    // The status line: the last row, in reverse video, under "Unplug the keyboard" (written
    // after it: the line passes under the status, which is then written again).
    const int status = term.WaitFor("units 1  passed 1  failed 0", 5s);
    EXPECT_EQ(status, unplug + 1) << term.Text();
    EXPECT_NE(term.Row(status).find("units 1  passed 1  failed 0  first-pass yield 100.0% (1 of 1)"),
              std::string::npos)
        << term.Text();
    EXPECT_TRUE(term.Cell(status, 0).attrs.reverse) << term.Text();
    EXPECT_FALSE(term.Cell(unplug, 0).attrs.reverse) << term.Text();

    // Unplugged: the station waits for the next unit, the verdict still on the screen, the
    // status line still last and alone.
    rig.Unplug(3);
    const int waiting = term.WaitFor("Waiting for a keyboard...", 20s);
    ASSERT_GT(waiting, unplug) << term.Text();
    EXPECT_EQ(RowAlone(term, "A0001"), serial) << term.Text();
    EXPECT_EQ(term.WaitFor("units 1  passed 1  failed 0", 5s), waiting + 1) << term.Text();
    EXPECT_EQ(LastRowWithText(term), waiting + 1) << term.Text();
    EXPECT_EQ(term.Find("Unplug the keyboard"), unplug) << term.Text();

    // A unit that fails: the screen is the new unit's (the last verdict gone), FAIL on red with
    // the failed step and why under the serial number.
    rig.Plug(3, {"--serial", "A0002", "--firmware", "0.99"});
    ASSERT_GE(term.WaitFor("Serial no.: A0002", 20s), 0) << term.Text();
    const int unplugAgain = term.WaitFor("Unplug the keyboard", 20s);
    ASSERT_GE(unplugAgain, 0) << term.Text();
    EXPECT_EQ(term.WaitFor("units 2  passed 1  failed 1", 5s), unplugAgain + 1) << term.Text();
    EXPECT_EQ(RowAlone(term, "A0001"), -1) << term.Text();
    letters = LetterRows(term);
    ASSERT_EQ(letters.size(), 5u) << term.Text();
    serial = RowAlone(term, "A0002");
    ASSERT_GT(serial, letters.back()) << term.Text();
    const int why = RowAlone(term, "firmware: expected \"1.00\", got \"0.99\"");
    EXPECT_EQ(why, serial + 1) << term.Text();
    for (int row = letters.front() - 1; row <= std::max(why, serial); ++row)
        EXPECT_TRUE(RowColoured(term, row, kRed)) << "row " << row << "\n" << term.Text();
    EXPECT_TRUE(term.Cell(LastRowWithText(term), 0).attrs.reverse) << term.Text();

    ::kill(station.Pid(), SIGINT);
    EXPECT_EQ(station.WaitForExit(10s), 0) << station.ErrorOutput();
    EXPECT_GE(term.WaitFor("The station ends: units 2  passed 1  failed 1", 5s), 0) << term.Text();
}

// NO_COLOR set, or a terminal that says it is dumb: the same terminal gets plain lines, not one
// escape sequence, and the counts as a line of their own.
TEST(StationOnATerminal, NoColourOrADumbTerminalGetsPlainLines) {
    TempFolder folder("kxr-station-plain");
    StationRig rig(folder.Path() + "/results.sqlite");
    const struct {
        const char* name;
        const char* value;
        const char* serial;
    } cases[] = {{"NO_COLOR", "1", "P0001"}, {"TERM", "dumb", "P0002"}};
    for (const auto& c : cases) {
        TerminalScreen term(kRows, kColumns);
        ChildProcess::Env env = {{"TERM", "xterm"}};
        env[c.name] = c.value;
        ChildProcess& station = rig.Start({}, "/dev/null", term.Device(), env);
        ASSERT_GE(term.WaitFor("Waiting for a keyboard...", 10s), 0) << c.name << term.Text();
        rig.Plug(3, {"--serial", c.serial});
        ASSERT_GE(term.WaitFor("Unplug the keyboard", 20s), 0) << c.name << term.Text();
        rig.Unplug(3);
        ::kill(station.Pid(), SIGINT);
        EXPECT_EQ(station.WaitForExit(10s), 0) << station.ErrorOutput();
        ASSERT_GE(term.WaitFor("The station ends: ", 5s), 0) << c.name << term.Text();
        EXPECT_EQ(term.Bytes().find('\x1b'), std::string::npos) << c.name << "\n" << term.Bytes();
        EXPECT_NE(term.Bytes().find(std::string("\r\nPASS  ") + c.serial + "\r\n"),
                  std::string::npos)
            << c.name << "\n" << term.Bytes();
        EXPECT_NE(term.Bytes().find("\r\nunits 1  passed 1  failed 0  first-pass yield 100.0% "
                                    "(1 of 1)"),
                  std::string::npos)
            << c.name << "\n" << term.Bytes();
        EXPECT_EQ(term.Bytes().find("\u2588"), std::string::npos) << c.name << term.Bytes();
    }
}

} // namespace
