/*
 * Makes and checks the values of a unit record: its id, its times as text, its stored texts and
 * the record as a whole. LocalTimeText writes the time form that IsLocalTimeText accepts, and
 * CheckUnitRecord relies on the latter for the start and the end. StorableText walks a text by the
 * sequence lengths that Utf8SequenceAt gives and puts markers where it gives none. The id
 * generator and the call to std::localtime each sit behind a static mutex, as both use state
 * shared between threads.
 */
#include "UnitRecord.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>
#include <stdexcept>

std::string NewUnitId() {
    // One generator for the program, seeded from the system's randomness.
    static std::mutex mutex;
    // Built once, at the first call, which C++ lets only one thread do; the mutex guards the draws
    // after that.
    static std::mt19937_64 random{[] {
        std::random_device device;
        std::seed_seq seeds{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seeds);
    }()};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::array<unsigned char, 16> bytes{};
    {
        const std::lock_guard lock(mutex);
        const auto a = random(), b = random();
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<unsigned char>(a >> (8 * i));
            bytes[8 + i] = static_cast<unsigned char>(b >> (8 * i));
        }
    }
    // The highest byte of the 48-bit time goes first, so that the hex text sorts by time: i = 0
    // shifts by 40, i = 5 by 0. Ids made in the same millisecond have random order.
    for (int i = 0; i < 6; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<unsigned long long>(ms) >> (40 - 8 * i));
    bytes[6] = static_cast<unsigned char>(0x70 | (bytes[6] & 0x0f)); // version 7
    bytes[8] = static_cast<unsigned char>(0x80 | (bytes[8] & 0x3f)); // RFC 4122 variant
    std::string id;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        id += hex;
    }
    return id;
}

std::string LocalTimeText(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch());
    // floor, not a cast, so that a time before 1970 still has milliseconds from 0 to 999: -1 ms
    // becomes second -1 and 999 ms.
    const auto secondsSinceEpoch = floor<seconds>(ms);
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch.count());
    std::tm local{};
    {
        // std::localtime's result is shared by the whole program: copied at once.
        static std::mutex mutex;
        const std::lock_guard lock(mutex);
        local = *std::localtime(&t);
    }
    // The offset from UTC: the local fields read as if they were UTC, less the instant.
    const sys_days day = year_month_day{year{local.tm_year + 1900},
                                        month{static_cast<unsigned>(local.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    const auto localAsUtc = day + hours{local.tm_hour} + minutes{local.tm_min} +
                            seconds{local.tm_sec};
    // Local 10:02:03 at 09:02:03 UTC differs by 3600 s: 60 minutes, written +01:00. The sign is
    // printed apart, as -30 minutes must give -00:30 and its hour part, 0, carries no sign.
    const long offsetMinutes =
        static_cast<long>(duration_cast<minutes>(localAsUtc.time_since_epoch() - secondsSinceEpoch).count());
    const long absOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[100];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>((ms - secondsSinceEpoch).count()),
                  offsetMinutes < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
    return text;
}

bool IsLocalTimeText(const std::string& text) {
    // 2026-12-16T10:02:03.123+01:00
    static const char form[] = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    if (text.size() != sizeof form - 1)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char f = form[i];
        // A d takes a digit, a + takes either sign, and any other character only itself.
        if (f == 'd' ? (c < '0' || c > '9') : f == '+' ? (c != '+' && c != '-') : c != f)
            return false;
    }
    // The form check has left only digits at these places, so std::stoi cannot throw. The limit of
    // 61 below lets a leap second, 60, through.
    const auto number = [&](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    const int monthNumber = number(5, 2), dayNumber = number(8, 2);
    return monthNumber >= 1 && monthNumber <= 12 && dayNumber >= 1 && dayNumber <= 31 &&
           number(11, 2) < 24 && number(14, 2) < 60 && number(17, 2) < 61 && number(24, 2) < 24 &&
           number(27, 2) < 60;
}

namespace {

// The length of the valid UTF-8 sequence at `at` (overlong forms, surrogates and code points
// past U+10FFFF are not valid), or 0.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    // Some leads narrow it to shut out bad forms: E0 80 and F0 80 would be overlong, ED A0 a
    // surrogate, F4 90 past U+10FFFF.
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        if (lead == 0xf4)
            high = 0x8f;
    } else {
        // 80 to BF cannot start a sequence, C0 and C1 would be overlong, and F5 and up lie past
        // U+10FFFF.
        return 0;
    }
    // The length is tested first, so that a sequence cut off at the end of the text is not read
    // past it.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    return length;
}

} // namespace

std::string StorableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = text[i] == '\0' ? 0 : Utf8SequenceAt(text, i);
        if (n == 0) {
            char marker[8];
            if (text[i] == '\0')
                out += "\u27e8NUL\u27e9";
            else {
                std::snprintf(marker, sizeof marker, "%02X", static_cast<unsigned char>(text[i]));
                out += "\u27e8" + std::string(marker) + "\u27e9";
            }
            // Only one byte is passed over, so a good character after a broken lead is kept: C3 41
            // gives ⟨C3⟩A.
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

void CheckUnitRecord(const UnitRecord& unit) {
    const auto bad = [&](const std::string& what) {
        throw std::invalid_argument("unit " + unit.unitId + ": " + what);
    };
    if (unit.unitId.empty())
        bad("no unit id");
    if (unit.outcome.empty())
        bad("no outcome");
    if (!IsLocalTimeText(unit.started))
        bad("started is not a local time with its offset: \"" + unit.started + "\"");
    if (!IsLocalTimeText(unit.ended))
        bad("ended is not a local time with its offset: \"" + unit.ended + "\"");
    for (std::size_t i = 0; i < unit.steps.size(); ++i) {
        // The index must equal the position, so a gap, a duplicate or a changed order is refused:
        // indexes 0, 2 fail at step 1.
        if (unit.steps[i].index != static_cast<int>(i))
            bad("step " + std::to_string(i) + " has index " + std::to_string(unit.steps[i].index));
        if (unit.steps[i].outcome.empty())
            bad("step " + std::to_string(i) + " has no outcome");
    }
}
