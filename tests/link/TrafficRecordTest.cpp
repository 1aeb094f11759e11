// The session's record: the line it saves for each entry, its header, how it gives way to
// newer entries within its budget, and the pieces it hands over.
#include "TrafficRecord.h"

#include "SavedTraffic.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>

using namespace std::chrono;
using Direction = TrafficRecord::Direction;
using Clock = TrafficRecord::Clock;
using WallClock = TrafficRecord::WallClock;

namespace {

// The session clock's epoch. Times are passed as this plus an offset, so the offset is the elapsed
// time a saved line must show, whatever the machine's clock says.
const Clock::time_point kStart{};
// On a whole second, in December 2026.
const WallClock::time_point kWallStart{seconds(1797398400)};
const std::string kProgram = "KXR Virtual Com Test 0.80";

// Joins the pieces that Write hands to its callback into one text. The default saving time is
// fixed, an hour after the session's start, for tests that don't look at it.
std::string Saved(const TrafficRecord& record, WallClock::time_point at = kWallStart + hours(1)) {
    std::string text;
    record.Write(
        kProgram, [&](std::string_view piece) { text += piece; }, at);
    return text;
}

// Splits at LF and leaves the LF out: "a\nb\n" gives "a" and "b", an empty text gives no lines.
// Each line must end in LF, the last one too.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// The C library's local time of `at`, to the second, and with milliseconds.
std::string LocalSecond(WallClock::time_point at) {
    // Rounded down explicitly, so 999 ms past a second still belongs to that second. The variable
    // hides the duration type of the same name, hence the full std::chrono::seconds inside its own
    // initializer.
    const std::time_t seconds = WallClock::to_time_t(floor<std::chrono::seconds>(at));
    // Copied at once, because localtime returns a pointer to storage that a later call may
    // overwrite.
    const std::tm local = *std::localtime(&seconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
std::string LocalMillisecond(WallClock::time_point at) {
    char ms[8];
    // Padded to three digits, so 5 ms gives ".005". The cast cuts off microseconds, which for
    // times after 1970 agrees with the rounding down in LocalSecond.
    std::snprintf(
        ms, sizeof ms, ".%03d",
        static_cast<int>(duration_cast<milliseconds>(at.time_since_epoch()).count() % 1000));
    return LocalSecond(at) + ms;
}

TEST(TrafficRecord, EachEntryIsALineOfItsTimesDirectionPortAndShownBytes) {
    struct Case {
        Direction direction;
        int port;
        nanoseconds after; // the session's start
        std::string bytes;
        const char* line; // after the local time
    };
    // Elapsed times are cut, not rounded (613999 us shows as .613), carry into minutes and hours
    // (3723004 ms is 01:02:03.004), and let the hours outgrow two digits at 100. The explicit
    // length of 6 keeps the zero byte inside the string. The last block starts with a space of its
    // own, so two spaces follow COM1.
    const Case cases[] = {
        {Direction::Sent, 3, 412ms, "[Status?]", "+00:00:00.412 -> COM3 [Status?]"},
        {Direction::Received, 3, 613999us, "[Ready]", "+00:00:00.613 <- COM3 [Ready]"},
        {Direction::Received, 12, 61005ms, std::string("[Ok\0\x1B]", 6),
         "+00:01:01.005 <- COM12 [Ok\u27E8NUL\u27E9\u27E8ESC\u27E9]"},
        {Direction::Received, 3, 3723004ms, "a\r\nb\tc",
         "+01:02:03.004 <- COM3 a\u27E8CR\u27E9\u27E8LF\u27E9b\u27E8HT\u27E9c"},
        {Direction::Sent, 256, 100h, "\x7F\x81\xE9 x ",
         "+100:00:00.000 -> COM256 \u27E8DEL\u27E9"
         "\u27E881\u27E9\u00E9 x "},
        {Direction::Received, 1, 100h + 1ms, " [", "+100:00:00.001 <- COM1  ["},
    };
    TrafficRecord record(TrafficRecord::DefaultBudget, kStart, kWallStart);
    for (const Case& c : cases)
        record.Add(c.direction, c.port, c.bytes, kStart + c.after);

    const std::string text = Saved(record);
    const std::vector<std::string> lines = Lines(text);
    // One more than the entries, for the header; entry i is therefore on line i + 1. No line about
    // dropped entries may appear, as nothing was dropped.
    ASSERT_EQ(lines.size(), std::size(cases) + 1) << text;
    const SavedTraffic saved = ReadSavedTraffic(text);
    ASSERT_FALSE(saved.badLine) << *saved.badLine;
    ASSERT_EQ(saved.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Add was given no wall-clock time, so the expected local time is the session's wall start
        // plus the elapsed time, cut to milliseconds.
        EXPECT_EQ(lines[i + 1],
                  LocalMillisecond(kWallStart + duration_cast<milliseconds>(c.after)) + " " +
                      c.line);
        // The markers read back to exactly the bytes.
        EXPECT_EQ(saved.entries[i].bytes, c.bytes) << c.line;
    }
    EXPECT_EQ(text.back(), '\n');
    // A CR among the bytes is written as a marker, so a raw one here could only come from a line
    // ending.
    EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end in LF alone";
}

TEST(TrafficRecord, TheHeaderNamesTheProgramTheTimeOfSavingAndTheSessionStart) {
    // The 250 ms must reappear in the header, which gives the session's start to the millisecond
    // but the saving time, 999 ms past its second, only to the second.
    TrafficRecord record(TrafficRecord::DefaultBudget, kStart, kWallStart + 250ms);
    record.Add(Direction::Sent, 3, "[Status?]", kStart + 1s);
    const WallClock::time_point savedAt = kWallStart + 90min + 999ms;
    const std::vector<std::string> lines = Lines(Saved(record, savedAt));
    ASSERT_EQ(lines.size(), 2u);
    const std::string before = "# " + kProgram + " traffic record, saved " + LocalSecond(savedAt);
    // Stops the test on a mismatch, so the substr below can't start beyond the end of the line.
    ASSERT_EQ(lines[0].substr(0, before.size()), before) << lines[0];
    // " UTC+01:00": local time is UTC moved by that much.
    const std::string rest = lines[0].substr(before.size());
    int hours = 0;
    int minutes = 0;
    char sign = 0;
    ASSERT_EQ(std::sscanf(rest.c_str(), " UTC%c%2d:%2d;", &sign, &hours, &minutes), 3) << rest;
    ASSERT_TRUE(sign == '+' || sign == '-') << rest;
    // The sign covers hours and minutes together: "-03:30" moves the time by -(3 * 3600 + 30 * 60)
    // = -12600 seconds. Formatting the moved time as UTC must then give the local time.
    const std::time_t moved = WallClock::to_time_t(floor<seconds>(savedAt)) +
                              (sign == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    char utc[32];
    std::strftime(utc, sizeof utc, "%Y-%m-%d %H:%M:%S", std::gmtime(&moved));
    EXPECT_EQ(LocalSecond(savedAt), utc);
    EXPECT_EQ(rest.substr(rest.find(';')),
              "; session started " + LocalMillisecond(kWallStart + 250ms));
}

TEST(TrafficRecord, TheHeadersOffsetFromUtcIsSignedHoursAndMinutes) {
    // With -30 the hour part is zero, so the sign has to come from the whole offset; 345 is 5 * 60
    // + 45.
    const struct {
        int minutes;
        const char* text;
    } cases[] = {
        {0, "UTC+00:00"},    {60, "UTC+01:00"},  {-60, "UTC-01:00"},  {345, "UTC+05:45"},
        {-210, "UTC-03:30"}, {-30, "UTC-00:30"}, {840, "UTC+14:00"}, {-720, "UTC-12:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrafficRecord::UtcOffsetText(c.minutes), c.text) << c.minutes;
}

TEST(TrafficRecord, EmptyBlocksAreNoTraffic) {
    TrafficRecord record(TrafficRecord::DefaultBudget, kStart, kWallStart);
    // An empty block must not even be charged the overhead of an entry; only the header is left to
    // save.
    record.Add(Direction::Received, 3, "", kStart);
    EXPECT_EQ(record.Entries(), 0u);
    EXPECT_EQ(record.HeldBytes(), 0u);
    EXPECT_EQ(Lines(Saved(record)).size(), 1u);
}

TEST(TrafficRecord, PastItsBudgetTheOldestGiveWayAndTheTextSaysHowMany) {
    // Ten bytes an entry, 26 with its overhead: 7 fit in 200 bytes.
    TrafficRecord record(200, kStart, kWallStart);
    // Seven entries take 182 bytes and an eighth would make 208, so from then on each Add pushes
    // out the oldest. Entry n is stamped n * 10 ms, which lets the survivors be told by time as
    // well as by text.
    for (int i = 0; i < 30; ++i) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "[Entry-%02d]", i);
        record.Add(i % 2 ? Direction::Received : Direction::Sent, 3, entry, kStart + i * 10ms);
        EXPECT_LE(record.HeldBytes(), 200u) << i;
    }
    EXPECT_EQ(record.Entries(), 7u);
    EXPECT_EQ(record.HeldBytes(), 7u * 26u);
    EXPECT_EQ(record.DroppedEntries(), 23u);
    // Dropped bytes count the traffic alone, 23 * 10, while HeldBytes includes the overhead.
    EXPECT_EQ(record.DroppedBytes(), 230u);

    const SavedTraffic saved = ReadSavedTraffic(Saved(record));
    ASSERT_FALSE(saved.badLine) << *saved.badLine;
    EXPECT_EQ(saved.dropped,
              "23 older entries (230 bytes) were dropped: the record keeps the last 200 bytes");
    ASSERT_EQ(saved.entries.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        char entry[16];
        // Entries 0 to 22 are gone, so the first one saved is number 23, at 230 ms.
        std::snprintf(entry, sizeof entry, "[Entry-%02d]", 23 + i);
        EXPECT_EQ(saved.entries[static_cast<std::size_t>(i)].bytes, entry);
        EXPECT_EQ(saved.entries[static_cast<std::size_t>(i)].sinceMs, (23 + i) * 10);
    }
}

TEST(TrafficRecord, ALongSessionKeepsTheRecordWithinTheDefaultBudget) {
    // Four budgets' worth of 512-byte blocks: the record fills, then gives way a block of
    // memory at a time, and holds the budget's worth from then on.
    TrafficRecord record(TrafficRecord::DefaultBudget, kStart, kWallStart);
    const std::string block(512, 'x');
    const std::size_t entry = block.size() + TrafficRecord::EntryOverhead;
    // Rounded down to whole entries, each charged with its overhead.
    const std::size_t count = 4 * TrafficRecord::DefaultBudget / entry;
    std::size_t most = 0;
    for (std::size_t i = 0; i < count; ++i) {
        record.Add(Direction::Received, 3, block, kStart + i * 1us);
        most = std::max(most, record.HeldBytes());
    }
    EXPECT_LE(most, TrafficRecord::DefaultBudget);
    // Since room is made a block of memory at a time, the record may fall short of its budget, but
    // by no more than a 256th of it plus one entry.
    EXPECT_GE(record.HeldBytes(),
              TrafficRecord::DefaultBudget - TrafficRecord::DefaultBudget / 256 - entry);
    // Each entry added is either held or counted as dropped, and none is counted twice.
    EXPECT_EQ(record.Entries() + record.DroppedEntries(), count);
    EXPECT_EQ(record.DroppedBytes(), record.DroppedEntries() * block.size());
    EXPECT_EQ(record.HeldBytes(), record.Entries() * entry);
}

TEST(TrafficRecord, AnEntryLargerThanTheBudgetStaysAlone) {
    TrafficRecord record(40, kStart, kWallStart);
    record.Add(Direction::Sent, 3, "[Ok]", kStart);
    const std::string large(100, 'x');
    // 100 bytes exceed the budget of 40 on their own. The older entry gives way, but the newest is
    // kept whole, neither cut nor refused.
    record.Add(Direction::Received, 3, large, kStart + 1ms);
    EXPECT_EQ(record.Entries(), 1u);
    EXPECT_EQ(record.DroppedEntries(), 1u);
    const SavedTraffic saved = ReadSavedTraffic(Saved(record));
    ASSERT_EQ(saved.entries.size(), 1u);
    EXPECT_EQ(saved.entries[0].bytes, large);
    EXPECT_EQ(saved.dropped,
              "1 older entries (4 bytes) were dropped: the record keeps the last 40 bytes");
}

TEST(TrafficRecord, ALargeRecordGoesOutInPiecesOfWholeLines) {
    TrafficRecord record(TrafficRecord::DefaultBudget, kStart, kWallStart);
    const std::string block(1000, 'y');
    // Each saved line is the 1000 bytes plus 47 for times, direction, port and LF, so the text is
    // about 3.14 million bytes.
    for (int i = 0; i < 3000; ++i)
        record.Add(Direction::Received, 3, block, kStart + i * 1ms);
    std::vector<std::size_t> sizes;
    std::string text;
    record.Write(kProgram, [&](std::string_view piece) {
        sizes.push_back(piece.size());
        EXPECT_EQ(piece.back(), '\n');
        text += piece;
    });
    EXPECT_GE(sizes.size(), 3u);
    // A piece may pass 1 MiB by at most the line that completes it, which is shorter than 1100
    // bytes. At that size the text can't fit in two pieces.
    for (const std::size_t size : sizes)
        EXPECT_LE(size, (std::size_t{1} << 20) + 1100);
    const SavedTraffic saved = ReadSavedTraffic(text);
    ASSERT_FALSE(saved.badLine) << *saved.badLine;
    EXPECT_EQ(saved.entries.size(), 3000u);
}

TEST(TrafficRecord, TimesComeFromTheClocksWhenNotGiven) {
    // Taken before the record exists and again after the last Add, so the two times enclose those
    // of all the entries. The comparisons allow equality because many entries can share a
    // millisecond.
    const std::string before = LocalMillisecond(WallClock::now());
    TrafficRecord record;
    for (int i = 0; i < 50; ++i)
        record.Add(i % 2 ? Direction::Received : Direction::Sent, 3, "[Ready]");
    const std::string after = LocalMillisecond(WallClock::now());
    const SavedTraffic saved = ReadSavedTraffic(Saved(record, WallClock::now()));
    ASSERT_EQ(saved.entries.size(), 50u);
    // Fixed-width local times sort as they follow each other.
    EXPECT_GE(saved.entries.front().time, before);
    EXPECT_LE(saved.entries.back().time, after);
    for (std::size_t i = 1; i < saved.entries.size(); ++i) {
        EXPECT_GE(saved.entries[i].time, saved.entries[i - 1].time);
        EXPECT_GE(saved.entries[i].sinceMs, saved.entries[i - 1].sinceMs);
    }
}

TEST(TrafficRecord, ASavedRecordIsSuggestedANameOfTheLocalTime) {
    // The 700 ms must not show in the name, nor round 29 seconds up to 30. The time is written
    // without colons, which Windows doesn't allow in file names.
    const WallClock::time_point at = kWallStart + 5h + 25min + 29s + 700ms;
    const std::time_t seconds = WallClock::to_time_t(floor<std::chrono::seconds>(at));
    char expected[64];
    std::strftime(expected, sizeof expected, "kxr-traffic-%Y-%m-%d-%H%M%S.txt",
                  std::localtime(&seconds));
    EXPECT_EQ(TrafficRecord::SuggestedFileName(at), expected);
}

} // namespace
