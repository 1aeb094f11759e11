// The session's traffic record (link/TrafficRecord.cpp) on arbitrary traffic: frames and blocks
// of any bytes, on any COM number, at any times, in a record of any budget, saved as the console
// and kxr-check save it.
//   - The saved text reads back, line by line, by a reading of the tests' own (SavedTraffic.h):
//     a header, a line that tells what gave way exactly when something did, and one line per
//     entry kept; every line well-formed UTF-8 with no control character.
//   - The entries kept are the newest ones added, in order, each with its direction, its port
//     and exactly its bytes; their time since the start is the time added, in whole
//     milliseconds; their local time is the C library's.
//   - The record holds what it says it holds, within its budget unless one entry alone is
//     larger; what gave way is counted, entries and bytes.
#include "FuzzTarget.h"
#include "Property.h"
#include "SavedTraffic.h"
#include "TrafficRecord.h"

#include <ctime>
#include <fuzzer/FuzzedDataProvider.h>

using namespace std::chrono;

namespace {

// Local time to the millisecond, as the C library gives it.
std::string ReferenceLocalTime(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char milli[8];
    std::snprintf(milli, sizeof milli, ".%03d", static_cast<int>(ms % 1000));
    return std::string(text) + milli;
}

// A control character: C0, DEL, or C1 as UTF-8 encodes it.
bool HoldsControl(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F))
            return true;
    }
    return false;
}

struct Added {
    bool sent;
    int port;
    std::string bytes;
    std::int64_t ns;
};

void Run(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::size_t budget = input.ConsumeBool()
                                   ? input.ConsumeIntegralInRange<std::size_t>(1, 4096)
                                   : TrafficRecord::DefaultBudget;
    // From 1970 to 2100.
    const std::int64_t wallStartMs = input.ConsumeIntegralInRange<std::int64_t>(0, 4102444800000);
    const TrafficRecord::Clock::time_point start{};
    const TrafficRecord::WallClock::time_point wallStart{milliseconds(wallStartMs)};
    TrafficRecord record(budget, start, wallStart);

    std::vector<Added> added;
    std::int64_t ns = 0;
    std::size_t tries = 0;
    while (input.remaining_bytes() > 0 && tries++ < 1000) {
        const bool sent = input.ConsumeBool();
        const int port = input.ConsumeIntegralInRange<int>(1, 256);
        ns += input.ConsumeIntegralInRange<std::int64_t>(0, 100'000'000'000);
        const std::string bytes = input.ConsumeRandomLengthString(4096);
        record.Add(sent ? TrafficRecord::Direction::Sent : TrafficRecord::Direction::Received, port,
                   bytes, start + nanoseconds(ns));
        if (!bytes.empty())
            added.push_back({sent, port, bytes, ns});
    }

    std::string text;
    record.Write(
        "kxr-fuzz", [&](std::string_view piece) { text += piece; }, wallStart + hours(1));
    const SavedTraffic saved = ReadSavedTraffic(text);
    Require(!saved.badLine, [&] { return "every line reads back: line " + *saved.badLine; });
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        const std::string_view line = std::string_view(text).substr(at, end - at);
        Require(!HoldsControl(line),
                [&] { return "no control character in line '" + Printable(line) + "'"; });
    }
    Require(saved.header.rfind("kxr-fuzz traffic record, saved ", 0) == 0,
            [&] { return "the header names the program: '" + Printable(saved.header) + "'"; });

    Require(record.Entries() + record.DroppedEntries() == added.size(),
            "every entry is kept or counted as dropped");
    Require(saved.entries.size() == record.Entries(), "one line per entry kept");
    std::uint64_t droppedBytes = 0;
    for (std::size_t i = 0; i < record.DroppedEntries(); ++i)
        droppedBytes += added[i].bytes.size();
    Require(record.DroppedBytes() == droppedBytes, "the bytes dropped are counted");
    Require(saved.dropped.has_value() == (record.DroppedEntries() > 0),
            "a line tells what was dropped exactly when something was");
    if (saved.dropped) {
        const std::string told = std::to_string(record.DroppedEntries()) + " older entries (" +
                                 std::to_string(droppedBytes) + " bytes) were dropped";
        Require(saved.dropped->rfind(told, 0) == 0,
                [&] { return "the dropped line tells how much: '" + *saved.dropped + "'"; });
    }

    std::size_t held = 0;
    const std::size_t first = added.size() - saved.entries.size();
    for (std::size_t i = 0; i < saved.entries.size(); ++i) {
        const SavedEntry& entry = saved.entries[i];
        const Added& want = added[first + i];
        Require(entry.sent == want.sent && entry.port == want.port && entry.bytes == want.bytes,
                [&] {
                    return "entry " + std::to_string(i) + " reads back as added: '" +
                           Printable(want.bytes) + "'";
                });
        Require(entry.sinceMs == want.ns / 1000000,
                [&] { return "entry " + std::to_string(i) + " has its time since the start"; });
        Require(entry.time == ReferenceLocalTime(wallStartMs + want.ns / 1000000), [&] {
            return "entry " + std::to_string(i) + " has its local time: " + entry.time;
        });
        held += TrafficRecord::EntryOverhead + want.bytes.size();
    }
    Require(record.HeldBytes() == held, "the record holds what it kept");
    Require(held <= budget || saved.entries.size() == 1,
            "the record keeps within its budget, unless one entry alone is larger");
}

const FuzzTarget kTarget{"transcript", Run};

} // namespace
