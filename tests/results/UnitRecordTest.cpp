// The unit's plain values: its id, its times, and texts made storable.
#include "UnitRecord.h"
#include "YieldReport.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

TEST(UnitRecord, IdsAreUuidsOfVersion7ThatSortByTime) {
    std::set<std::string> ids;
    // Empty for the first id, so the first comparison is with an empty prefix and holds. Later
    // ones compare 13 characters: the 12 hex digits of the millisecond time and the dash between
    // them. Ids of the same millisecond may be equal there, hence GE rather than GT.
    std::string previous;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = NewUnitId();
        // ASSERT ends the test here, so the fixed positions below are not read from an id that is
        // too short.
        ASSERT_EQ(id.size(), 36u) << id;
        for (const std::size_t dash : {8u, 13u, 18u, 23u})
            EXPECT_EQ(id[dash], '-') << id;
        EXPECT_EQ(id[14], '7') << id;                           // the version
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id; // the variant
        // The time comes first: an id made in a later millisecond sorts after.
        EXPECT_GE(id.substr(0, 13), previous.substr(0, std::min<std::size_t>(13, previous.size())));
        previous = id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2000u);
}

TEST(UnitRecord, LocalTimeTextHasTheFormTheStoreNeeds) {
    const auto now = std::chrono::system_clock::now();
    const std::string text = LocalTimeText(now);
    EXPECT_TRUE(IsLocalTimeText(text)) << text;
    // duration_cast cuts off rather than rounds, so the text must do the same. The milliseconds
    // are characters 20 to 22, after the 19 of date and time and the dot.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    EXPECT_EQ(std::stoi(text.substr(20, 3)), ms) << text;
}

TEST(UnitRecord, TimeTextsAreCheckedToTheCharacter) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The valid pair includes second 60 and a negative half-hour offset. Most of the others break
    // one thing in a good text: the offset form, the separator, the milliseconds, month 13, day
    // 00, hour 24 or the sign.
    for (const Case& c : {Case{"2026-12-16T10:02:03.123+01:00", true},
                          Case{"2026-12-16T23:59:60.999-09:30", true},
                          Case{"2026-12-16T10:02:03.123Z", false},
                          Case{"2026-12-16 10:02:03.123+01:00", false},
                          Case{"2026-12-16T10:02:03+01:00", false},
                          Case{"2026-13-16T10:02:03.123+01:00", false},
                          Case{"2026-12-00T10:02:03.123+01:00", false},
                          Case{"2026-12-16T24:02:03.123+01:00", false},
                          Case{"2026-12-16T10:02:03.123*01:00", false},
                          Case{"", false}})
        EXPECT_EQ(IsLocalTimeText(c.text), c.valid) << c.text;
    EXPECT_TRUE(IsDayText("2026-12-16"));
    EXPECT_FALSE(IsDayText("2026-12-16T"));
    EXPECT_FALSE(IsDayText("16/12/2026"));
}

TEST(UnitRecord, TextsBecomeValidUtf8WithoutNul) {
    struct Case {
        // A std::string rather than a const char*, so that a case can contain a NUL.
        std::string in;
        std::string out;
    };
    // Each byte that is not part of valid UTF-8 becomes its own hex mark, so the three-byte
    // surrogate gives three marks. Text that already contains such brackets passes unchanged. The
    // case starting with F4 90 lies above U+10FFFF, the last code point; the one after it is a
    // valid four-byte character.
    for (const Case& c : {
             Case{"[Ok]", "[Ok]"},
             Case{"caf\xc3\xa9 \u27e8ESC\u27e9", "caf\xc3\xa9 \u27e8ESC\u27e9"},
             Case{std::string("[Ok\0]", 5), "[Ok\u27e8NUL\u27e9]"},
             Case{"[Ok\xff]", "[Ok\u27e8FF\u27e9]"},
             Case{"\xc3", "\u27e8C3\u27e9"},                       // cut sequence
             Case{"\xc0\xaf", "\u27e8C0\u27e9\u27e8AF\u27e9"},    // overlong
             Case{"\xed\xa0\x80", "\u27e8ED\u27e9\u27e8A0\u27e9\u27e8""80\u27e9"}, // surrogate
             Case{"\xf4\x90\x80\x80", "\u27e8F4\u27e9\u27e8""90\u27e9\u27e8""80\u27e9\u27e8""80\u27e9"},
             Case{"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
         })
        EXPECT_EQ(StorableText(c.in), c.out);
}

TEST(UnitRecord, AUnitThatIsNotWellFormedIsNamed) {
    UnitRecord unit;
    unit.unitId = "u1";
    unit.outcome = "pass";
    unit.started = unit.ended = "2026-12-16T10:02:03.123+01:00";
    // The unspoiled unit must pass first, or the refusals below would prove nothing about the
    // field each case spoils.
    EXPECT_NO_THROW(CheckUnitRecord(unit));
    struct Case {
        // Both the label of the case and the words that the exception's message must contain.
        const char* what;
        void (*spoil)(UnitRecord&);
    };
    for (const Case& c : {
             // The last case gives the unit a single step with index 1, where numbering starts at
             // 0.
             Case{"no unit id", [](UnitRecord& u) { u.unitId.clear(); }},
             Case{"no outcome", [](UnitRecord& u) { u.outcome.clear(); }},
             Case{"started", [](UnitRecord& u) { u.started = "yesterday"; }},
             Case{"ended", [](UnitRecord& u) { u.ended = "2026-12-16T10:02:03Z"; }},
             Case{"index", [](UnitRecord& u) { u.steps = {StepRecord{1, "a", {}, "", "", "pass", {}, 1, 1}}; }},
         }) {
        // A fresh copy, so that one case's damage does not reach the next.
        UnitRecord spoiled = unit;
        c.spoil(spoiled);
        try {
            CheckUnitRecord(spoiled);
            ADD_FAILURE() << c.what << " passed";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
}

} // namespace
