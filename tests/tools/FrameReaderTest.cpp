/*
 * Checks how a byte stream, cut into arbitrary reads, is turned back into the bodies of bracketed
 * commands. Each case feeds its pieces in order to one reader, which has to carry an unfinished
 * command from one read to the next, then compares the bodies, the count of skipped bytes and
 * whether a command is still open. Two further tests cover the length limit from both sides.
 */
#include "FrameReader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct StreamCase {
    const char* name;
    std::vector<std::string> pieces; // the stream as it arrives, read by read
    std::vector<std::string> frames; // the command bodies expected, in order
    std::size_t skipped;
    bool inFrameAtEnd;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameReaderStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(FrameReaderStreams, CutsTheStreamIntoCommands) {
    const StreamCase& c = GetParam();
    // One reader for the whole case: a new one per piece would lose the half command that
    // "two_pieces" leaves open.
    FrameReader reader;
    std::vector<std::string> frames;
    for (const std::string& piece : c.pieces)
        for (std::string& f : reader.Feed(piece))
            frames.push_back(std::move(f));
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(reader.Skipped(), c.skipped);
    EXPECT_EQ(reader.InFrame(), c.inFrameAtEnd);
}

using S = std::vector<std::string>;
// The length is needed, as a NUL read as a C string would give an empty one.
const std::string kNul("\0", 1);

// Skipped bytes are those that end up in no command: "garbage_between" has two each of "xx", CR LF
// and "zz", so 6. An opening bracket inside a command drops what came before: "[Led+" counts 5. In
// "[[[" two are dropped and the third stays open, not counted.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameReaderStreams,
    testing::Values(
        StreamCase{"one_whole", {"[Status?]"}, {"Status?"}, 0, false},
        StreamCase{"byte_by_byte", {"[", "L", "e", "d", "+", "1", "3", "]"}, {"Led+13"}, 0, false},
        StreamCase{"two_pieces", {"[Firm", "ware?]"}, {"Firmware?"}, 0, false},
        StreamCase{"several_in_one_block",
                   {"[LedDelayed][Led+13][Led/45][LedUpdate]"},
                   {"LedDelayed", "Led+13", "Led/45", "LedUpdate"},
                   0,
                   false},
        StreamCase{
            "block_ends_inside_next", {"[Buzzer+][Buz", "zer-]"}, {"Buzzer+", "Buzzer-"}, 0, false},
        StreamCase{"unfinished", {"[Status?][Led+1"}, {"Status?"}, 0, true},
        StreamCase{
            "garbage_between", {"xx[Status?]\r\n[Model?]zz"}, {"Status?", "Model?"}, 6, false},
        StreamCase{"stray_close", {"]][Date?]"}, {"Date?"}, 2, false},
        StreamCase{"restart_on_open", {"[Led+[Status?]"}, {"Status?"}, 5, false},
        StreamCase{"restart_across_reads", {"[Led", "+1[Status?]"}, {"Status?"}, 6, false},
        StreamCase{"empty_frame", {"[]"}, {""}, 0, false},
        StreamCase{"brackets_only_open", {"[[["}, {}, 2, true},
        StreamCase{"nul_inside", {"[Led" + kNul + "+13]"}, {"Led" + kNul + "+13"}, 0, false},
        StreamCase{
            "crlf_between", {"[Status?]\r\n", "\r\n[Status?]"}, {"Status?", "Status?"}, 4, false},
        StreamCase{"nothing", {""}, {}, 0, false}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(FrameReader, DropsAnOverlongCommandAndRecoversAtTheNext) {
    FrameReader reader;
    std::string noise = "[" + std::string(FrameReader::kMaxBody + 10, 'x') + "]";
    auto frames = reader.Feed(noise + "[Status?]");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], "Status?");
    // The whole overlong command counts as skipped, both brackets included: kMaxBody + 12 bytes.
    EXPECT_EQ(reader.Skipped(), noise.size());
}

// The limit is inclusive and counts the body without its brackets.
TEST(FrameReader, KeepsACommandOfTheLongestLength) {
    FrameReader reader;
    std::string body(FrameReader::kMaxBody, 'y');
    auto frames = reader.Feed("[" + body + "]");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], body);
    EXPECT_EQ(reader.Skipped(), 0u);
}

} // namespace
