// The keyboard's description holds together: the command list's lines have the form the
// console reads them by, and the keys fit the grid they are drawn on.
#include "KxrKeyboard.h"

#include "Protocol.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(KxrKeyboard, CommandLinesAreSeparatorsHeadingsOrPaddedCommands) {
    const std::vector<std::string>& lines = KxrKeyboard::CommandLines();
    ASSERT_EQ(lines.size(), 33u);
    std::size_t longest = 0;
    std::set<std::string> commands;
    for (const std::string& line : lines) {
        longest = std::max(longest, line.size());
        // An empty line is not skipped: its first character reads as a zero byte, so it fails the
        // check for '[' below.
        if (line[0] == ' ') // separator or heading
            continue;
        const std::size_t close = line.find(']');
        ASSERT_EQ(line[0], '[') << line;
        ASSERT_NE(close, std::string::npos) << line;
        // Padded to 17 characters, the description from column 18.
        EXPECT_LT(close, 16u) << line;
        // Only blanks may stand between the bracket and index 17. With a command like [Status?]
        // the bracket is at 8 and blanks fill 9 to 16.
        EXPECT_EQ(line.find_first_not_of(' ', close + 1), 17u) << line;
        const std::string command = line.substr(0, close + 1);
        EXPECT_EQ(FrameCommand(command), command) << "already a whole frame: " << line;
        EXPECT_TRUE(commands.insert(command).second) << "listed twice: " << line;
    }
    EXPECT_EQ(longest, 47u);
    EXPECT_EQ(commands.size(), 21u);
    // The index is a fixed position, so a line added or removed above it moves this check to
    // another line.
    EXPECT_EQ(lines[29].back(), ' ') << "the pan line ends in a blank";
}

TEST(KxrKeyboard, KeysSitOnTheGridInReadingOrder) {
    std::set<int> seen;
    int previous = 0;
    for (const int key : KxrKeyboard::Keys) {
        // Strictly rising from 0, so each key is positive and none occurs twice.
        EXPECT_GT(key, previous) << "reading order";
        previous = key;
        EXPECT_GE(KxrKeyboard::Row(key), KxrKeyboard::FirstRow) << key;
        EXPECT_LE(KxrKeyboard::Row(key), KxrKeyboard::LastRow) << key;
        EXPECT_GE(KxrKeyboard::Column(key), 1) << key;
        EXPECT_LE(KxrKeyboard::Column(key), KxrKeyboard::Columns) << key;
        // Rows 2 and 7 lie within the grid but hold no keys.
        EXPECT_NE(KxrKeyboard::Row(key), 2) << key;
        EXPECT_NE(KxrKeyboard::Row(key), 7) << key;
        // IndexOfKey must undo the lookup in Keys for each key; numbers that are no key, such as
        // 20 and 88 below, give -1.
        EXPECT_EQ(KxrKeyboard::Keys[static_cast<std::size_t>(KxrKeyboard::IndexOfKey(key))], key);
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 38u);
    EXPECT_EQ(KxrKeyboard::IndexOfKey(20), -1);
    EXPECT_EQ(KxrKeyboard::IndexOfKey(88), -1);
}

} // namespace
