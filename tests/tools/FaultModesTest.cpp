/*
 * Checks how one reply and a set of fault switches become a list of timed writes, without opening
 * a line or waiting. The table states the exact bytes and delay of each write, for single faults
 * and for combinations, where the order in which the faults are applied shows. A separate test
 * runs the planned writes through a copy of the console's reply check, to tell the faults that
 * hide the keyboard from the one that does not.
 */
#include "FaultModes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct PlanCase {
    const char* name;
    FaultModes faults;
    std::string reply;
    std::vector<ReplyWrite> writes;
};

// Sets the named faults on a default FaultModes, so a table row states only what differs. It takes
// a plain function pointer, so the lambdas passed in cannot capture anything.
FaultModes With(void (*set)(FaultModes&)) {
    FaultModes f;
    set(f);
    return f;
}

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultPlans : public testing::TestWithParam<PlanCase> {};

TEST_P(FaultPlans, PlansTheWrites) {
    const PlanCase& c = GetParam();
    std::vector<ReplyWrite> writes = PlanReply(c.reply, c.faults);
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(writes.size(), c.writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        // The time is counted per write, not from the start: in "split_after_delay" the second
        // write carries 100 ms, the gap alone, not 150.
        EXPECT_EQ(writes[i].after, c.writes[i].after) << "write " << i;
        EXPECT_EQ(writes[i].bytes, c.writes[i].bytes) << "write " << i;
    }
}

// The length is given because the first byte is NUL; without it the string would end there and be
// empty.
const std::string kCtl("\x00\x01\x07\x1b", 4);

// A split cuts at half the length, rounded down: the 7 bytes of "[Ready]" become 3 and 4, the 15
// of "[Firmware=2.10]" become 7 and 8.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultPlans,
    testing::Values(PlanCase{"plain", {}, "[Ready]", {{milliseconds(0), "[Ready]"}}},
                    PlanCase{"delay",
                             With([](FaultModes& f) { f.delay = milliseconds(300); }),
                             "[Ready]",
                             {{milliseconds(300), "[Ready]"}}},
                    PlanCase{"split",
                             With([](FaultModes& f) { f.splitGap = milliseconds(400); }),
                             "[Ready]",
                             {{milliseconds(0), "[Re"}, {milliseconds(400), "ady]"}}},
                    PlanCase{"split_after_delay",
                             With([](FaultModes& f) {
                                 f.delay = milliseconds(50);
                                 f.splitGap = milliseconds(100);
                             }),
                             "[Firmware=2.10]",
                             {{milliseconds(50), "[Firmwa"}, {milliseconds(100), "re=2.10]"}}},
                    PlanCase{"crlf",
                             With([](FaultModes& f) { f.crlf = true; }),
                             "[Ready]",
                             {{milliseconds(0), "[Ready]\r\n"}}},
                    PlanCase{"silent", With([](FaultModes& f) { f.silent = true; }), "[Ready]", {}},
                    PlanCase{"silent_beats_others",
                             With([](FaultModes& f) {
                                 // Silence gives an empty list, not one empty write, and the other
                                 // faults set here do not change that.
                                 f.silent = true;
                                 f.crlf = true;
                                 f.delay = milliseconds(10);
                             }),
                             "[Ready]",
                             {}},
                    PlanCase{"lower",
                             With([](FaultModes& f) { f.lower = true; }),
                             "[SerialNo=A0042]",
                             {{milliseconds(0), "[serialno=a0042]"}}},
                    PlanCase{"control_bytes",
                             With([](FaultModes& f) { f.controlBytes = true; }),
                             "[Firmware=1.05]",
                             {{milliseconds(0), "[Firmware=1.05" + kCtl + "]"}}},
                    PlanCase{"control_bytes_and_crlf",
                             With([](FaultModes& f) {
                                 // The two additions go to different places: the control bytes
                                 // before the closing bracket, the line break after it.
                                 f.controlBytes = true;
                                 f.crlf = true;
                             }),
                             "[Ok]",
                             {{milliseconds(0), "[Ok" + kCtl + "]\r\n"}}},
                    PlanCase{"lower_split_crlf",
                             With([](FaultModes& f) {
                                 // The line break is added before the cut: "[ready]" with CR LF is
                                 // 9 bytes, so the first write has 4, where the bare reply would
                                 // give 3.
                                 f.lower = true;
                                 f.crlf = true;
                                 f.splitGap = milliseconds(5);
                             }),
                             "[Ready]",
                             {{milliseconds(0), "[rea"}, {milliseconds(5), "dy]\r\n"}}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// What each mode does to the console's probe: the reply test wants the block to begin with
// "[" + "Ready" and to end in "]". Each write is one block at best.
TEST(FaultPlans, ProbeFailingModesSpoilEveryWrite) {
    // The size is tested first, which also keeps back() from being called on an empty block. Seven
    // is the six bytes of "[Ready" and the bracket.
    auto passes = [](const std::string& block) {
        return block.size() >= 7 && block.compare(0, 6, "[Ready") == 0 && block.back() == ']';
    };
    FaultModes crlf, lower, split, control;
    crlf.crlf = true;
    lower.lower = true;
    split.splitGap = milliseconds(400);
    control.controlBytes = true;
    // Each fails in its own way: with crlf the block ends in LF, lower case breaks the match at
    // "R", and the split pieces of 3 and 4 bytes are too short.
    for (const FaultModes* f : {&crlf, &lower, &split})
        for (const ReplyWrite& w : PlanReply("[Ready]", *f))
            EXPECT_FALSE(passes(w.bytes)) << w.bytes;
    // Control bytes go before the closing bracket, so the keyboard is still found with them.
    auto writes = PlanReply("[Ready]", control);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(passes(writes[0].bytes));
}

} // namespace
