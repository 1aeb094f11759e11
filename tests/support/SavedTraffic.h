#pragma once

// A saved traffic record (link/TrafficRecord.h), the console's or kxr-check's, read back line
// by line by a reading written for the tests: the header, the line that tells what was dropped,
// and each entry's time, time since the session started, direction, port and bytes, the
// markers read back to the bytes they stand for.
#include "MarkerReading.h"
#include "Utf8Reading.h"

#include <kxr/CodePage.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct SavedEntry {
    std::string time;       // "2026-12-16 05:25:29.123", local time
    std::int64_t sinceMs{}; // since the session started
    bool sent{};            // "->"; "<-" received
    int port{};
    std::string bytes; // as they went over the wire
    std::string shown; // the line's text for them, as written
};

struct SavedTraffic {
    std::string header;                 // the first line, without "# "
    std::optional<std::string> dropped; // the line that tells what gave way, without "# "
    std::vector<SavedEntry> entries;
    // The first line that is not what it should be, with its number (1 is the header); none
    // when every line is.
    std::optional<std::string> badLine;
};

namespace saved_traffic {

// Reads `count` decimal digits at `at`, moving past them.
inline std::optional<std::int64_t> Digits(std::string_view line, std::size_t& at,
                                          std::size_t count) {
    if (at + count > line.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = line[at + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

inline bool Take(std::string_view line, std::size_t& at, std::string_view what) {
    if (line.substr(at, what.size()) != what)
        return false;
    at += what.size();
    return true;
}

} // namespace saved_traffic

// One entry line: "2026-12-16 05:20:00.412 +00:00:00.412 -> COM3 [Status?]".
inline std::optional<SavedEntry> ReadSavedEntry(std::string_view line) {
    using saved_traffic::Digits;
    using saved_traffic::Take;
    SavedEntry entry;
    std::size_t at = 0;
    const bool time = Digits(line, at, 4) && Take(line, at, "-") && Digits(line, at, 2) &&
                      Take(line, at, "-") && Digits(line, at, 2) && Take(line, at, " ") &&
                      Digits(line, at, 2) && Take(line, at, ":") && Digits(line, at, 2) &&
                      Take(line, at, ":") && Digits(line, at, 2) && Take(line, at, ".") &&
                      Digits(line, at, 3);
    if (!time)
        return std::nullopt;
    entry.time = std::string(line.substr(0, at));
    if (!Take(line, at, " +"))
        return std::nullopt;
    std::size_t hourDigits = 0;
    while (at + hourDigits < line.size() && line[at + hourDigits] >= '0' &&
           line[at + hourDigits] <= '9')
        ++hourDigits;
    if (hourDigits < 2)
        return std::nullopt;
    const auto hours = Digits(line, at, hourDigits);
    std::optional<std::int64_t> minutes, seconds, ms;
    if (!Take(line, at, ":") || !(minutes = Digits(line, at, 2)) || !Take(line, at, ":") ||
        !(seconds = Digits(line, at, 2)) || !Take(line, at, ".") || !(ms = Digits(line, at, 3)) ||
        *minutes > 59 || *seconds > 59)
        return std::nullopt;
    entry.sinceMs = ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + *ms;
    if (Take(line, at, " -> COM"))
        entry.sent = true;
    else if (!Take(line, at, " <- COM"))
        return std::nullopt;
    std::size_t portDigits = 0;
    while (at + portDigits < line.size() && line[at + portDigits] >= '0' &&
           line[at + portDigits] <= '9')
        ++portDigits;
    if (portDigits == 0 || portDigits > 3)
        return std::nullopt;
    entry.port = static_cast<int>(*Digits(line, at, portDigits));
    if (!Take(line, at, " "))
        return std::nullopt;
    entry.shown = std::string(line.substr(at));
    const std::optional<std::u16string> text = ReadUtf8(entry.shown);
    if (!text)
        return std::nullopt;
    const std::optional<std::u16string> received = ReadMarkers(*text);
    if (!received)
        return std::nullopt;
    entry.bytes = kxr::UnicodeToAnsi(*received);
    return entry;
}

// The whole text: each line ends in LF, the header and the dropped line begin with "# ".
inline SavedTraffic ReadSavedTraffic(std::string_view text) {
    SavedTraffic saved;
    const auto bad = [&](std::size_t number, std::string_view line) {
        saved.badLine = std::to_string(number) + ": " + std::string(line);
    };
    if (text.empty() || text.back() != '\n') {
        saved.badLine = "the text does not end in a line break";
        return saved;
    }
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (number == 1) {
            if (line.substr(0, 2) != "# ") {
                bad(number, line);
                return saved;
            }
            saved.header = std::string(line.substr(2));
        } else if (number == 2 && line.substr(0, 2) == "# ") {
            saved.dropped = std::string(line.substr(2));
        } else if (const std::optional<SavedEntry> entry = ReadSavedEntry(line)) {
            saved.entries.push_back(*entry);
        } else {
            bad(number, line);
            return saved;
        }
    }
    return saved;
}

// An entry as a test compares it: its direction, port and bytes.
struct SavedTrafficEntry {
    bool sent;
    int port;
    std::string bytes;
    bool operator==(const SavedTrafficEntry&) const = default;
    // As GoogleTest prints it: "<- COM3 "[Ok\0\x1B]"", the bytes outside printable ASCII escaped.
    friend void PrintTo(const SavedTrafficEntry& e, std::ostream* os) {
        *os << (e.sent ? "-> COM" : "<- COM") << e.port << " \"";
        static const char hex[] = "0123456789ABCDEF";
        for (const char c : e.bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\')
                *os << c;
            else
                *os << "\\x" << hex[b >> 4] << hex[b & 15];
        }
        *os << '"';
    }
};

// The entries, the blocks received one after another on a port joined: the line may cut a
// reply anywhere, and a test states the reply whole.
inline std::vector<SavedTrafficEntry> JoinedTraffic(const std::vector<SavedEntry>& entries) {
    std::vector<SavedTrafficEntry> traffic;
    for (const SavedEntry& e : entries) {
        if (!traffic.empty() && !e.sent && !traffic.back().sent && traffic.back().port == e.port)
            traffic.back().bytes += e.bytes;
        else
            traffic.push_back({e.sent, e.port, e.bytes});
    }
    return traffic;
}
