/*
 * Checks that blocks of a fixed size, joined in order, give one continuous run of numbered frames
 * starting at 1, wherever the block borders fall.
 */
#include "FloodSource.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class FloodBlocks : public testing::TestWithParam<std::size_t> {};

TEST_P(FloodBlocks, JoinIntoTheUnbrokenRunOfFrames) {
    std::size_t size = GetParam();
    FloodSource flood(size);
    std::string joined;
    for (int i = 0; i < 50; ++i) {
        std::string block = flood.NextBlock();
        ASSERT_EQ(block.size(), size);
        joined += block;
    }
    std::string expected;
    for (std::uint64_t n = 1; expected.size() < joined.size(); ++n)
        expected += FloodSource::Frame(n);
    EXPECT_EQ(joined, expected.substr(0, joined.size()));
}

// A frame with a six-digit number is 14 bytes, so 14 fits exactly, while 15 moves the border by
// one byte each block.
INSTANTIATE_TEST_SUITE_P(Sizes, FloodBlocks, testing::Values(1, 7, 14, 15, 64, 1000, 4096));

TEST(FloodSource, NumbersFrames) {
    EXPECT_EQ(FloodSource::Frame(1), "[Flood=000001]");
    EXPECT_EQ(FloodSource::Frame(1234567), "[Flood=1234567]");
}

} // namespace
