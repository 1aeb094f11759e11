/*
 * Checks the text picture of the keyboard that StatePicture draws from a KeyboardState: a status
 * line, then one line per row of keys with four characters per column. The tests bring a state
 * into shape with commands, draw it, and cut single cells or lines out of the result, so they
 * depend on the exact spacing.
 */
#include "StatePicture.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Empty lines are kept, as a row without keys still takes up its line and the row number serves as
// index. The newline at the very end adds no extra line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The four-character cell of `key` in the picture: row line (tens), column (units).
std::string CellOf(const std::string& picture, int key) {
    std::vector<std::string> lines = Lines(picture);
    std::size_t row = static_cast<std::size_t>(key / 10); // line 0 is the status line
    std::size_t at = static_cast<std::size_t>(key % 10 - 1) * 4;
    if (row >= lines.size())
        return "<no row>";
    // Lines end right after their last key without trailing blanks. The padding gives the last
    // cell its full four characters, so key 17 reads " 17 " and not " 17".
    std::string line = lines[row] + std::string(40, ' ');
    return line.substr(at, 4);
}

TEST(StatePicture, DrawsEveryKeyAtItsRowAndColumn) {
    KeyboardState state;
    std::string picture = StatePicture(state);
    std::vector<std::string> lines = Lines(picture);
    ASSERT_EQ(lines.size(), 9u); // status line and rows 1 to 8
    EXPECT_EQ(lines[2], "");     // row 2 has no keys
    EXPECT_EQ(lines[7], "");     // nor has row 7
    int cells = 0;
    for (int key : KxrKeyboard::Keys) {
        EXPECT_EQ(CellOf(picture, key), " " + std::to_string(key) + " ") << key;
        ++cells;
    }
    // Guards the loop above: with an empty or shortened key list it would pass without having
    // checked the whole keyboard.
    EXPECT_EQ(cells, 38);
    // Between the keys only blanks: no cell where the keyboard has no key.
    EXPECT_EQ(lines[1], "         13  14  15  16  17");
    // Columns 3 and 7 have no key in this row, so each leaves four blanks and the keys behind it
    // stay in their columns.
    EXPECT_EQ(lines[3], " 31  32      34  35  36      38  39");
    EXPECT_EQ(lines[8], "         83  84  85  86  87");
}

struct CellCase {
    std::vector<std::string> commands;
    int key;
    // Stars around the number mean on, tildes mean blinking and blanks mean off.
    const char* cell;
};

// Prints the commands as they would go over the line, then the key, so a failure can be replayed
// by hand.
void PrintTo(const CellCase& c, std::ostream* os) {
    for (const std::string& cmd : c.commands)
        *os << "[" << cmd << "]";
    *os << " key " << c.key;
}

class StatePictureCells : public testing::TestWithParam<CellCase> {};

TEST_P(StatePictureCells, MarksTheLedState) {
    KeyboardState state;
    for (const std::string& c : GetParam().commands)
        state.Apply(c);
    EXPECT_EQ(CellOf(StatePicture(state), GetParam().key), GetParam().cell);
}

// Neighbours of a lit key are checked as well, since a mark drawn one cell off would show there.
INSTANTIATE_TEST_SUITE_P(
    Table, StatePictureCells,
    testing::Values(CellCase{{"Led+45"}, 45, "*45*"}, CellCase{{"Led+45"}, 44, " 44 "},
                    CellCase{{"Led+45"}, 46, " 46 "}, CellCase{{"Led/13"}, 13, "~13~"},
                    CellCase{{"Led+Al"}, 87, "*87*"}, CellCase{{"Led+Al", "Led-Al"}, 87, " 87 "},
                    CellCase{{"Led+Al", "Led-69"}, 69, " 69 "},
                    // Delayed: the picture shows what the keyboard shows, not what waits.
                    CellCase{{"LedDelayed", "Led+31"}, 31, " 31 "},
                    CellCase{{"LedDelayed", "Led+31", "LedUpdate"}, 31, "*31*"}));

struct StatusCase {
    std::vector<std::string> commands;
    const char* line;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    for (const std::string& cmd : c.commands)
        *os << "[" << cmd << "]";
}

class StatePictureStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(StatePictureStatus, NamesModeBuzzerAndJoystick) {
    KeyboardState state;
    for (const std::string& c : GetParam().commands)
        state.Apply(c);
    // The status line comes first, and the whole of it is compared, so a change in wording or
    // separators shows up here.
    EXPECT_EQ(Lines(StatePicture(state))[0], GetParam().line);
}

// The count in brackets appears only while changes wait: delayed mode alone gives plain "LEDs
// delayed", and two waiting keys add the 2.
INSTANTIATE_TEST_SUITE_P(
    Table, StatePictureStatus,
    testing::Values(
        StatusCase{{}, "LEDs immediate | buzzer off | joystick left | pan normal | tilt normal"},
        StatusCase{{"Buzzer+", "Orientation+"},
                   "LEDs immediate | buzzer on | joystick right | pan normal | tilt normal"},
        StatusCase{{"Buzzer/", "JoyDirX-", "JoyDirY-"},
                   "LEDs immediate | buzzer alternating | joystick left | pan inverted | tilt "
                   "inverted"},
        StatusCase{{"LedDelayed"},
                   "LEDs delayed | buzzer off | joystick left | pan normal | tilt normal"},
        StatusCase{{"LedDelayed", "Led+13", "Led/14"},
                   "LEDs delayed (2 wait for [LedUpdate]) | buzzer off | joystick left | pan "
                   "normal | tilt normal"}));

} // namespace
