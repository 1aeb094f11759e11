/*
 * Checks kxr::ErrorBoxText by itself, with no box opened: each row's message goes in and the
 * result must equal the row's shown text.
 */
#include <kxr/ErrorBox.h>

#include <gtest/gtest.h>

using kxr::ErrorBoxText;

namespace {

struct TextCase {
    std::string message;
    std::string shown;
};
// Quotes both strings, so that a trailing space or line feed can be seen in a failure.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.message) << " shown as " << testing::PrintToString(c.shown);
}

class ErrorBoxTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxTextTest, FullStopOnlyAfterCharactersSortingAboveIt) {
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

// The rows sit on both sides of the full stop, 0x2E: "a]" ends in 0x5D and gains one, "a)" ends in
// 0x29 and does not. "Done." is not given a second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBoxTextTest,
    testing::Values(
        TextCase{"", ""}, TextCase{"Failed", "Failed."}, TextCase{"Done.", "Done."},
        TextCase{"'x' is not a valid integer value", "'x' is not a valid integer value."},
        TextCase{"Invalid data type for 'PortSubClass'", "Invalid data type for 'PortSubClass'"},
        TextCase{"Write data error [requested: 9, free: 0] - ComPort ",
                 "Write data error [requested: 9, free: 0] - ComPort "},
        TextCase{"a-", "a-"}, TextCase{"a,", "a,"}, TextCase{"a/", "a/."}, TextCase{"7", "7."},
        TextCase{"a)", "a)"}, TextCase{"a]", "a]."}, TextCase{"a\"", "a\""},
        TextCase{"\xE9", "\xE9."}, TextCase{"a\n", "a\n"}));

} // namespace
