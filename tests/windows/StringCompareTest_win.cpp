// The port-name order and equality with the system's own CompareStringA (user locale, case
// ignored), as the port list and the device search use them.
#include "ListEntries.h"

#include <kxr/StringCompare.h>
#include <kxr/StringList.h>

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace kxr;

namespace {

// Reduces a comparison result to -1, 0 or 1, so that tests depend on its sign and not its size: 7
// gives 1 - 0 = 1, -3 gives 0 - 1 = -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Digits count as characters, not as a number: COM10 comes before COM2 because "1" is below "2" in
// the fourth place. The names keep their own spelling.
TEST(StringCompareWin, SortsPortNamesCharacterByCharacter) {
    TStringList list;
    for (const char* name : {"COM10", "com3", "COM2", "COM1"})
        list.Add(name);
    list.Sort();
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"COM1", "COM10", "COM2", "com3"}));
}

// The whole name must match: COM10 is not found through COM1, nor COM through either entry.
TEST(StringCompareWin, FindsNamesWhateverTheirCase) {
    TStringList list;
    list.Add("COM1");
    list.Add("COM3");
    EXPECT_EQ(list.IndexOf("com3"), 1);
    EXPECT_EQ(list.IndexOf("Com1"), 0);
    EXPECT_EQ(list.IndexOf("COM10"), -1);
    EXPECT_EQ(list.IndexOf("COM"), -1);
}

struct OrderCase {
    const char* a;
    const char* b;
    // The expected sign of comparing a with b; the swapped pair must give its negative.
    int sign;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OrderCase; otherwise a failure would show the raw bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.a << " vs " << c.b;
}

class StringCompareOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(StringCompareOrder, ComparesAsTheUserLocaleDoes) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(Sign(CompareTextUserLocale(c.a, c.b)), c.sign);
    EXPECT_EQ(Sign(CompareTextUserLocale(c.b, c.a)), -c.sign);
}

INSTANTIATE_TEST_SUITE_P(Pairs, StringCompareOrder,
                         testing::Values(OrderCase{"COM3", "com3", 0}, OrderCase{"", "", 0},
                                         OrderCase{"COM1", "COM10", -1},
                                         OrderCase{"COM10", "COM2", -1},
                                         OrderCase{"COM2", "com3", -1},
                                         OrderCase{"COM9", "COMA", -1}, OrderCase{"", "COM1", -1},
                                         OrderCase{"COM", "COM1", -1}, OrderCase{"XYZ7", "COM7", 1},
                                         // The word sort of the default flags passes over a
                                         // hyphen at first; a string sort would put it before
                                         // the digits.
                                         OrderCase{"COM1", "COM-2", -1}));

// For names of ASCII letters and digits the order is that of the upper-cased bytes.
std::string Upper(std::string s) {
    // Folded by hand, so that the expected order does not depend on any locale.
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

TEST(StringCompareWin, AsciiNamesOrderAsTheirUpperCasedBytes) {
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The empty name, 62 single characters and 2 * 300 random names make 663, so the loops below
    // compare 663 * 663 = 439569 ordered pairs, each name with itself included.
    std::vector<std::string> names{""};
    for (char c : alphabet)
        names.push_back(std::string(1, c));
    // A fixed seed, so that a failing run can be repeated.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> length(2, 6);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int i = 0; i < 300; ++i) {
        std::string s(length(random), ' ');
        for (char& c : s)
            c = alphabet[pick(random)];
        names.push_back(s);
        // Names that differ only after a shared prefix: "aZ3" adds "COMaZ". The minimum length of
        // 2 guarantees both characters.
        names.push_back("COM" + s.substr(0, 2));
    }
    int mismatches = 0;
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            const int got = Sign(CompareTextUserLocale(a, b));
            const int want = Sign(Upper(a).compare(Upper(b)));
            // Every mismatch is counted, but only the first ten are written out.
            if (got != want && ++mismatches <= 10)
                ADD_FAILURE() << "'" << a << "' vs '" << b << "': " << got << ", expected " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
