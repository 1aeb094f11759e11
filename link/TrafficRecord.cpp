/*
 * Keeps traffic as raw bytes in a queue of memory blocks and turns it into text only when asked.
 * Add packs a fixed-size head and the entry's bytes onto the end of the newest block; once the
 * total passes the budget, GiveWay takes blocks off the front and leaves a buffer for Add to
 * reuse. Write walks the same packed layout from the oldest block to the newest, so a change to
 * the layout must be made in both Add and Write. The totals for the record and the counts in each
 * block have to move together, because GiveWay subtracts one from the other.
 */
#include "TrafficRecord.h"

#include <kxr/CodePage.h>
#include <kxr/ControlMarkers.h>
#include <kxr/LocalTime.h>
#include <kxr/Utf8.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The saved text goes out in pieces of about this size.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Every byte as the saved text shows it, in UTF-8: the console's rule for what it shows, applied
// once to each of the 256 bytes. A byte's character and its marker do not depend on the bytes
// around it, so a block is shown byte by byte from this table.
class ShownBytes {
public:
    ShownBytes() {
        for (int b = 0; b < 256; ++b) {
            const std::string shown = kxr::Utf8(kxr::MarkControlCharacters(
                kxr::AnsiToUnicode(std::string(1, static_cast<char>(b))), kxr::LineBreaks::Mark));
            Entry& entry = table_[static_cast<std::size_t>(b)];
            // The cut keeps the copy inside the 15 bytes of text, whatever the conversion returns.
            entry.size = static_cast<std::uint8_t>(std::min(shown.size(), sizeof entry.text));
            std::memcpy(entry.text, shown.data(), entry.size);
        }
    }

    void Append(std::string& out, std::string_view bytes) const {
        for (const char c : bytes) {
            // Through unsigned char, byte 0xE9 gives index 233; where char is signed, a direct
            // conversion would start from a negative value.
            const Entry& entry = table_[static_cast<unsigned char>(c)];
            if (entry.size == 1)
                out.push_back(entry.text[0]);
            else
                out.append(entry.text, entry.size);
        }
    }

private:
    struct Entry {
        char text[15]; // the longest, a marker such as "⟨NUL⟩", takes 9
        std::uint8_t size;
    };
    std::array<Entry, 256> table_{};
};

// Rounds down, also before 1970, so that what is left over is always 0 to 999 milliseconds: -1
// gives second -1 with 999 left, -1000 gives -1 with 0 left.
std::time_t Seconds(std::int64_t milliseconds) {
    return static_cast<std::time_t>(milliseconds >= 0 ? milliseconds / 1000
                                                      : -((-milliseconds + 999) / 1000));
}

// The digits are a least width, not a limit: with 2, the value 7 becomes "07" and 100 stays "100".
void AppendNumber(std::string& out, std::int64_t value, int digits) {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(value));
    out.append(text, static_cast<std::size_t>(n));
}

// Writes the last two decimal digits; the value must not be negative, or the characters would fall
// below '0'.
void AppendTwo(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

void AppendThree(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 100 % 10));
    AppendTwo(out, value % 100);
}

// `local` as `format` (std::strftime's).
std::string Formatted(const std::tm& local, const char* format) {
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// "2026-12-16 05:25:29" in local time.
std::string LocalSecond(std::time_t seconds) {
    return Formatted(kxr::LocalTime(seconds), "%Y-%m-%d %H:%M:%S");
}

// The local times of a record's entries, which come in order: the date and time of a second
// are worked out once for all the entries in it.
class LocalClock {
public:
    void Append(std::string& out, std::int64_t milliseconds) {
        const std::time_t second = Seconds(milliseconds);
        // The test for empty text covers a first entry in second 0, which equals the starting
        // value of second_.
        if (second != second_ || text_.empty()) {
            second_ = second;
            text_ = LocalSecond(second);
        }
        out += text_;
        out.push_back('.');
        AppendThree(out, static_cast<int>(milliseconds - std::int64_t{second} * 1000));
    }

private:
    std::time_t second_ = 0;
    std::string text_;
};

// "+00:00:12.345": hours (two digits or more), minutes, seconds and milliseconds.
void AppendOffset(std::string& out, std::int64_t milliseconds) {
    // An entry timed before the session's start shows as +00:00:00.000, which also keeps negative
    // values from the digit helpers below.
    milliseconds = std::max<std::int64_t>(milliseconds, 0);
    const std::int64_t seconds = milliseconds / 1000;
    out.push_back('+');
    AppendNumber(out, seconds / 3600, 2);
    out.push_back(':');
    AppendTwo(out, static_cast<int>(seconds / 60 % 60));
    out.push_back(':');
    AppendTwo(out, static_cast<int>(seconds % 60));
    out.push_back('.');
    AppendThree(out, static_cast<int>(milliseconds % 1000));
}

// Picks the largest unit that divides the size exactly, so nothing is rounded: 16777216 gives "16
// MiB", 1536 gives "1536 bytes".
std::string SizeText(std::size_t bytes) {
    if (bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (std::size_t{1} << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::int64_t MillisecondsOf(TrafficRecord::WallClock::time_point at) {
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

} // namespace

TrafficRecord::TrafficRecord(std::size_t budget)
    : TrafficRecord(budget, Clock::now(), WallClock::now()) {}

// The default budget of 16 MiB gives blocks of 65536 bytes, room for 2849 entries of 7 bytes at 23
// bytes each with the head. A budget under 256 gives a block size of 1, and then each entry gets a
// block of its own.
TrafficRecord::TrafficRecord(std::size_t budget, Clock::time_point start,
                             WallClock::time_point wallStart)
    : budget_(budget), blockSize_(std::max<std::size_t>(budget / 256, 1)), start_(start),
      wallStart_(wallStart) {}

void TrafficRecord::Add(Direction direction, int port, std::string_view bytes,
                        Clock::time_point at) {
    if (bytes.empty())
        return;
    const std::size_t size = sizeof(Head) + bytes.size();
    // A block takes entries while they fit, and at least one.
    if (blocks_.empty() || blocks_.back().data.size() + size > blockSize_) {
        Block& block = blocks_.emplace_back();
        block.data.swap(spare_);
        // Reserved in full up front, so that filling the block does not move it; an entry larger
        // than a block gets the room it needs.
        block.data.reserve(std::max(blockSize_, size));
    }
    Block& block = blocks_.back();
    const Head head{duration_cast<nanoseconds>(at - start_).count(),
                    static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint16_t>(port),
                    direction, 0};
    block.data.append(reinterpret_cast<const char*>(&head), sizeof head);
    block.data.append(bytes);
    ++block.entries;
    block.payload += bytes.size();
    held_ += size;
    ++entries_;
    if (held_ > budget_)
        GiveWay();
}

// Relies on held_ being the sum of the blocks' data sizes. Stopping at one block protects the
// entry Add has just written, since that is in the last block.
void TrafficRecord::GiveWay() {
    // Whole blocks, oldest first; the newest entry stays whatever its size.
    while (held_ > budget_ && blocks_.size() > 1) {
        Block& oldest = blocks_.front();
        droppedEntries_ += oldest.entries;
        droppedBytes_ += oldest.payload;
        entries_ -= oldest.entries;
        held_ -= oldest.data.size();
        // Its memory serves the next block, unless a large entry made it larger than blocks are.
        if (oldest.data.capacity() <= 2 * blockSize_) {
            spare_ = std::move(oldest.data);
            // Drops the old entries but keeps the capacity, which is what Add takes over by its
            // swap.
            spare_.clear();
        }
        blocks_.pop_front();
    }
}

void TrafficRecord::Write(const std::string& program,
                          const std::function<void(std::string_view)>& write,
                          WallClock::time_point savedAt) const {
    std::string out;
    // A piece goes out only after a whole entry, so it can run past kPiece; the extra room takes a
    // usual overshoot without growing the buffer.
    out.reserve(kPiece + 4096);
    const std::time_t saved = WallClock::to_time_t(savedAt);
    out += "# " + program + " traffic record, saved " + LocalSecond(saved) + " " +
           UtcOffsetText(kxr::UtcOffsetMinutes(saved)) + "; session started ";
    const std::int64_t wallStartNs =
        duration_cast<nanoseconds>(wallStart_.time_since_epoch()).count();
    LocalClock clock;
    clock.Append(out, MillisecondsOf(wallStart_));
    out += "\n";
    if (droppedEntries_ > 0)
        out += "# " + std::to_string(droppedEntries_) + " older entries (" +
               std::to_string(droppedBytes_) + " bytes) were dropped: the record keeps the last " +
               SizeText(budget_) + "\n";

    const ShownBytes shown;
    for (const Block& block : blocks_) {
        const char* at = block.data.data();
        const char* const end = at + block.data.size();
        while (at < end) {
            Head head;
            // Copied out because a head follows bytes of any length and may not be aligned for
            // direct access.
            std::memcpy(&head, at, sizeof head);
            const std::string_view bytes(at + sizeof head, head.size);
            at += sizeof head + head.size;

            const std::int64_t sinceStartMs = head.sinceStart / 1000000;
            // Entry times are the wall clock at the start plus steady time since, so setting the
            // system clock during a session does not make them jump.
            const std::int64_t wallNs = wallStartNs + head.sinceStart;
            // The sum is rounded down only here, so the two times on a line can differ by a
            // millisecond: a start at .0006 s and an entry 0.5 ms later give .001 beside
            // +00:00:00.000.
            clock.Append(out, wallNs >= 0 ? wallNs / 1000000 : -((-wallNs + 999999) / 1000000));
            out.push_back(' ');
            AppendOffset(out, sinceStartMs);
            out += head.direction == Direction::Sent ? " -> COM" : " <- COM";
            out += std::to_string(head.port);
            out.push_back(' ');
            shown.Append(out, bytes);
            out.push_back('\n');
            if (out.size() >= kPiece) {
                // The view points into the buffer that is cleared next, so the callee must use or
                // copy the text before it returns.
                write(out);
                out.clear();
            }
        }
    }
    if (!out.empty())
        write(out);
}

std::string TrafficRecord::UtcOffsetText(int minutes) {
    // The sign is taken from the whole offset, since the hours alone would lose it: -30 gives
    // "UTC-00:30".
    std::string text = minutes < 0 ? "UTC-" : "UTC+";
    AppendTwo(text, std::abs(minutes) / 60);
    text.push_back(':');
    AppendTwo(text, std::abs(minutes) % 60);
    return text;
}

std::string TrafficRecord::SuggestedFileName(WallClock::time_point at) {
    // The name is only as fine as a second: two saves within the same one are offered the same
    // name.
    return Formatted(kxr::LocalTime(WallClock::to_time_t(at)), "kxr-traffic-%Y-%m-%d-%H%M%S.txt");
}
