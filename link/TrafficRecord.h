#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

// The session's traffic as it went over the wire, for the technician who chases an intermittent
// fault or attaches what happened to a repair ticket: every frame sent and every block
// received, in order, each with its time, its direction, its COM number and its bytes exactly
// as they were. Kept in memory only, within a fixed budget: past it the oldest entries give
// way, and the saved text says how many. Nothing is written unless the user saves.
//
// Adding an entry runs on the receive path, once per block: it costs a reading of the clock and
// a copy of the bytes into the block of memory being filled (a new block every Budget / 256
// bytes, taken from the one that gave way when there is one). The oldest entries give way a
// block at a time, so the record never holds more than its budget unless its newest entry
// alone is larger. All the formatting waits until the record is saved. Runs on the
// user-interface thread.
class TrafficRecord {
public:
    using Clock = std::chrono::steady_clock;
    using WallClock = std::chrono::system_clock;

    enum class Direction : std::uint8_t { Sent, Received };

    // What the record may hold: the bytes of its entries and EntryOverhead for each.
    static constexpr std::size_t DefaultBudget = std::size_t{16} << 20;
    static constexpr std::size_t EntryOverhead = 16;

    // The session starts now.
    explicit TrafficRecord(std::size_t budget = DefaultBudget);
    // The session started at `start`, which the wall clock read as `wallStart`.
    TrafficRecord(std::size_t budget, Clock::time_point start, WallClock::time_point wallStart);

    // An entry of `bytes` on COM `port`, at `at` (now, by default). Entries are kept in the
    // order they are added; an empty block is no traffic and is not kept.
    void Add(Direction direction, int port, std::string_view bytes) {
        Add(direction, port, bytes, Clock::now());
    }
    void Add(Direction direction, int port, std::string_view bytes, Clock::time_point at);

    std::size_t Budget() const { return budget_; }
    // What the record holds now, counted as the budget counts it, and its entries.
    std::size_t HeldBytes() const { return held_; }
    std::size_t Entries() const { return entries_; }
    // What gave way to newer entries since the session started.
    std::uint64_t DroppedEntries() const { return droppedEntries_; }
    std::uint64_t DroppedBytes() const { return droppedBytes_; }

    // The saved form, in UTF-8, handed to `write` in pieces of about a megabyte:
    //   # <program> traffic record, saved 2026-12-16 05:25:29 UTC+01:00; session started
    //     2026-12-16 05:20:00.000            (one line)
    //   # 1234 older entries (56789 bytes) were dropped: the record keeps the last 16 MiB
    //     (only when some were)
    //   2026-12-16 05:20:00.412 +00:00:00.412 -> COM3 [Status?]
    //   2026-12-16 05:20:00.613 +00:00:00.613 <- COM3 [Ready]
    // One line per entry: local date and time to the millisecond, the time since the session
    // started (hours, minutes, seconds), "->" sent or "<-" received, the COM number, and after
    // one blank the bytes as the console shows them, each a character of the ANSI code page,
    // control bytes as their markers (CR, LF and TAB too, so that an entry stays on its line).
    // The markers read back to exactly the bytes. Lines end in LF on every system.
    void Write(const std::string& program, const std::function<void(std::string_view)>& write,
               WallClock::time_point savedAt = WallClock::now()) const;

    // A name for a saved record, of the local time `at`: kxr-traffic-2026-12-16-052529.txt.
    static std::string SuggestedFileName(WallClock::time_point at);
    // How far local time is ahead of UTC, as the header writes it: "UTC+01:00", "UTC-03:30",
    // and "UTC+00:00" where local time is UTC.
    static std::string UtcOffsetText(int minutes);

private:
    struct Head {
        std::int64_t sinceStart; // nanoseconds
        std::uint32_t size;
        std::uint16_t port;
        Direction direction;
        std::uint8_t unused;
    };
    static_assert(sizeof(Head) == EntryOverhead);

    // Entries one after another, each its head and its bytes.
    struct Block {
        std::string data;
        std::size_t entries = 0;
        std::size_t payload = 0; // bytes of traffic, without the heads
    };

    void GiveWay();

    std::size_t budget_;
    std::size_t blockSize_;
    Clock::time_point start_;
    WallClock::time_point wallStart_;
    std::deque<Block> blocks_;
    std::string spare_; // the memory of the last block that gave way, for the next one
    std::size_t held_ = 0;
    std::size_t entries_ = 0;
    std::uint64_t droppedEntries_ = 0;
    std::uint64_t droppedBytes_ = 0;
};
