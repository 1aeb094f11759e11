/*
 * Checks a reader that is given its input one byte at a time. Take returns a line once its end has
 * arrived, and End, called after the last byte, returns what is left over, if anything.
 */
#include <kxr/InputLine.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kxr;

namespace {

struct LineCase {
    const char* what;
    std::string input; // all of it, then its end
    std::vector<std::string> lines;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.what;
}

class InputLineTable : public testing::TestWithParam<LineCase> {};

TEST_P(InputLineTable, GivesEachLineWithoutItsEnd) {
    InputLine reader;
    std::vector<std::string> lines;
    for (const char byte : GetParam().input)
        if (std::optional<std::string> line = reader.Take(byte))
            lines.push_back(*line);
    // Without this call, a last line that has no line feed would be lost.
    if (std::optional<std::string> last = reader.End())
        lines.push_back(*last);
    EXPECT_EQ(lines, GetParam().lines);
}

// A carriage return is dropped only directly before the line feed, so "A\r0042" keeps its own.
// "\n\r\n" gives two empty lines, yet nothing follows a final line feed.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLineTable,
    testing::Values(LineCase{"line_feed", "A0042\n", {"A0042"}},
                    LineCase{"carriage_return_and_line_feed", "A0042\r\nA0043\r\n",
                             {"A0042", "A0043"}},
                    LineCase{"carriage_return_inside_kept", "A\r0042\n", {"A\r0042"}},
                    LineCase{"empty_line", "\n\r\n", {"", ""}},
                    LineCase{"last_line_without_its_end", "A0042\nA0043", {"A0042", "A0043"}},
                    LineCase{"nothing_after_the_last_end", "A0042\n", {"A0042"}},
                    LineCase{"nothing_at_all", "", {}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.what); });

} // namespace
