// The floods' traffic (bench/FloodPatterns.h): each pattern is what its name says, so that a
// figure measured with it means what the benchmarks page says it means, and the same bytes
// come every time.
#include "FloodPatterns.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The lines of `bytes` cut at each LF, without their line breaks; the last, unfinished one left
// out.
std::vector<std::string> Lines(const std::string& bytes, bool crlf) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string line = bytes.substr(start, end - start);
        if (crlf) {
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << "a line without CR: " << line;
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool IsControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || (b >= 0x7F && b <= 0x9F);
}

TEST(FloodPatterns, EveryPatternIsAsLongAsAskedAndTheSameEveryTime) {
    for (const FloodPattern& p : FloodPatterns()) {
        for (const std::size_t total : {std::size_t{1}, std::size_t{4097}, std::size_t{300000}}) {
            const std::string bytes = FloodBytes(p.name, total);
            EXPECT_EQ(bytes.size(), total) << p.name;
            EXPECT_EQ(bytes, FloodBytes(p.name, total)) << p.name;
        }
        // A shorter flood is the beginning of a longer one.
        EXPECT_EQ(FloodBytes(p.name, 5000), FloodBytes(p.name, 9000).substr(0, 5000)) << p.name;
    }
}

TEST(FloodPatterns, TextLinesVaryInLengthAndEndAsNamed) {
    for (const bool crlf : {false, true}) {
        const std::string bytes = FloodBytes(crlf ? "lines-crlf" : "lines-lf", 200000);
        const std::vector<std::string> lines = Lines(bytes, crlf);
        ASSERT_GT(lines.size(), 2000u);
        std::size_t shortest = 1000, longest = 0;
        for (const std::string& line : lines) {
            shortest = std::min(shortest, line.size());
            longest = std::max(longest, line.size());
            EXPECT_TRUE(std::none_of(line.begin(), line.end(), IsControl)) << line;
        }
        EXPECT_LE(shortest, 10u);
        EXPECT_GE(longest, 80u);
        EXPECT_LE(longest, 90u);
        if (!crlf) {
            EXPECT_EQ(bytes.find('\r'), std::string::npos);
        }
    }
}

TEST(FloodPatterns, BinaryLinesHoldControlBytesAndTheUpperHalf) {
    const std::string bytes = FloodBytes("binary", 200000);
    std::vector<bool> seen(256, false);
    for (const std::string& line : Lines(bytes, true)) {
        EXPECT_GE(line.size(), 8u);
        EXPECT_LE(line.size(), 64u);
        EXPECT_EQ(line.find('\r'), std::string::npos);
        for (const char c : line)
            seen[static_cast<unsigned char>(c)] = true;
    }
    // Every byte value but CR and LF comes up.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(seen[static_cast<std::size_t>(b)], b != '\r' && b != '\n') << b;
}

TEST(FloodPatterns, LettersHaveNoPlaceToBreakAndTheMixHoldsEveryKind) {
    const std::string letters = FloodBytes("letters", 100000);
    EXPECT_TRUE(std::all_of(letters.begin(), letters.end(),
                            [](char c) { return c >= 'A' && c <= 'Z'; }));
    const std::string mix = FloodBytes("mix", 200000);
    EXPECT_NE(mix.find("[Flood=000001]"), std::string::npos);
    EXPECT_NE(mix.find("\r\n"), std::string::npos);
    EXPECT_NE(mix.find_first_of("\x01\x1B\x81\xFF"), std::string::npos);
    // A line feed with no CR before it, and a run of 100 letters.
    bool bareLf = false;
    for (std::size_t at = mix.find('\n'); at != std::string::npos && !bareLf;
         at = mix.find('\n', at + 1))
        bareLf = at > 0 && mix[at - 1] != '\r';
    EXPECT_TRUE(bareLf);
    std::size_t run = 0, longestRun = 0;
    for (const char c : mix) {
        run = c >= 'A' && c <= 'Z' ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
    }
    EXPECT_GE(longestRun, 100u);
}

TEST(FloodPatterns, ANameThatIsNoPatternIsRefused) {
    EXPECT_EQ(FloodPatternNames("frames,,mix"), (std::vector<std::string>{"frames", "mix"}));
    EXPECT_THROW(FloodPatternNames("frames,lines"), std::invalid_argument);
    EXPECT_THROW(FloodBytes("lines", 10), std::invalid_argument);
}

} // namespace
