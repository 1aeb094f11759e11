/*
 * Checks the string list and the text comparison for the user's locale, both of which ignore case.
 * The list tests build a list through ListOf, change or search it, and compare its entries in
 * order. The comparison has a table of its own, in which each pair is tried both ways round.
 */
#include "ListEntries.h"

#include <kxr/StringCompare.h>
#include <kxr/StringList.h>

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kxr;

namespace {

// Goes through Add, so the entries keep the given order and duplicates stay.
TStringList ListOf(const std::vector<std::string>& items) {
    TStringList list;
    for (const auto& s : items)
        list.Add(s);
    return list;
}

// Digits are compared as characters, not as numbers: COM10 comes before COM2 because '1' is less
// than '2'.
TEST(TStringList, SortsCaseIgnoredCharacterByCharacter) {
    TStringList list = ListOf({"COM10", "com3", "COM2", "COM1"});
    list.Sort();
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"COM1", "COM10", "COM2", "com3"}));
}

// The three spellings of COM3 are equal to the comparison, so they must stay in the order in which
// they were added.
TEST(TStringList, SortKeepsTheOrderOfEqualNames) {
    TStringList list = ListOf({"com3", "COM2", "COM3", "Com3"});
    list.Sort();
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"COM2", "com3", "COM3", "Com3"}));
}

TEST(TStringList, IndexOfIgnoresCaseAndFindsTheFirst) {
    TStringList list = ListOf({"COM1", "COM3", "com3"});
    EXPECT_EQ(list.IndexOf("com3"), 1);
    EXPECT_EQ(list.IndexOf("COM3"), 1);
    EXPECT_EQ(list.IndexOf("cOm1"), 0);
    EXPECT_EQ(list.IndexOf("COM"), -1);
    EXPECT_EQ(list.IndexOf("COM10"), -1);
    EXPECT_EQ(list.IndexOf(""), -1);
    // An empty string is an entry like any other: not found until one is added, then found at its
    // index.
    list.Add("");
    EXPECT_EQ(list.IndexOf(""), 3);
}

TEST(TStringList, AddAppendsAndGivesTheIndex) {
    TStringList list;
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("a"), 1);
    EXPECT_EQ(list.Add("b"), 2);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"b", "a", "b"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Both ends: an index equal to the count, and a negative one.
TEST(TStringList, IndexOutsideTheListThrows) {
    TStringList list = ListOf({"COM1"});
    EXPECT_THROW(list[1], std::out_of_range);
    EXPECT_THROW(list.Strings(-1), std::out_of_range);
}

// Where only inequality is fixed (the order of non-ASCII letters is the locale's own).
constexpr int kUnequal = 2;

struct CompareCase {
    std::string a, b;
    int sign; // -1, 0, 1 or kUnequal
};

void PrintTo(const CompareCase& c, std::ostream* os) {
    *os << "'" << c.a << "' vs '" << c.b << "'";
}

// A prefix sorts before the longer name, and COM9 after COM10, as the first differing character
// decides.
const CompareCase kCompare[] = {
    {"COM1", "com1", 0},
    {"COM3", "COM3", 0},
    {"COM1", "COM10", -1},
    {"COM10", "COM2", -1},
    {"COM2", "com3", -1},
    {"com3", "COM2", 1},
    {"", "COM1", -1},
    {"COM", "COM1", -1},
    {"COM9", "COM10", 1},
    {"CNCA0", "COM1", -1},
    {"COM1", "COM2", -1},
    // Distinct bytes above 127 must not be taken for the same name.
    {"COM\xff", "COM\xfe", kUnequal},
    {"COM\xe9", "COM\xc9", 0}, // é and É: case ignored beyond ASCII too
};

class CompareTable : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareTable, OrdersAsTheUserLocale) {
    const CompareCase& c = GetParam();
    const int got = CompareTextUserLocale(c.a, c.b);
    // The swapped call must give the opposite sign; a sort relies on that.
    const int back = CompareTextUserLocale(c.b, c.a);
    if (c.sign == kUnequal) {
        EXPECT_NE(got, 0);
        // Reduces both results to -1, 0 or 1, since only their sign matters and not their size.
        EXPECT_EQ((back > 0) - (back < 0), -((got > 0) - (got < 0)));
    } else {
        EXPECT_EQ((got > 0) - (got < 0), c.sign);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareTable, testing::ValuesIn(kCompare));

} // namespace
