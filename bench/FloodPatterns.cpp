/*
 * Makes the bytes that flood benchmarks send, chosen by pattern name. FloodPatterns is the table
 * of names, FloodPatternNames checks a list against it, and FloodBytes has a branch for each name,
 * so a new pattern needs both a row and a branch. FloodBytes adds up pieces until it has enough
 * and then cuts the result to size. Its generator is seeded anew in each call, so the random
 * choices do not depend on earlier calls.
 */
#include "FloodPatterns.h"

#include "FloodSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

// A small generator of its own (a 64-bit linear congruential one, its upper bits): the bytes
// must be the same with every standard library.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}
    // A number from `low` to `high`, both included.
    unsigned Between(unsigned low, unsigned high) {
        // Unsigned arithmetic wraps at 64 bits, which serves as the generator's modulus.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 31 bits, as the low bits of such a generator repeat early.
        // Between(4, 90) takes the remainder by 87, which is 0 to 86, and adds 4. low must not be
        // above high.
        return low + static_cast<unsigned>((state_ >> 33) % (high - low + 1));
    }

private:
    std::uint64_t state_;
};

// A line of a device that prints readings: words and figures separated by blanks, 4 to 90
// characters, without its line break.
std::string TextLine(Dice& dice, std::uint64_t number) {
    static const char* const words[] = {"T",  "V",   "I",    "ok",    "warn", "key",  "led",
                                        "on", "off", "ADC0", "ADC1",  "temp", "volt", "state",
                                        "#",  "rx",  "tx",   "ready", "busy", "idle", "err"};
    const std::size_t length = dice.Between(4, 90);
    char head[32];
    // The remainder keeps the number at six digits: after 999999 comes 000000.
    std::snprintf(head, sizeof head, "%06llu", static_cast<unsigned long long>(number % 1000000));
    std::string line = head;
    while (line.size() < length) {
        line += ' ';
        if (dice.Between(0, 2) == 0) {
            char figure[16];
            std::snprintf(figure, sizeof figure, "%u.%02u", dice.Between(0, 999),
                          dice.Between(0, 99));
            line += figure;
        } else {
            line += words[dice.Between(0, sizeof words / sizeof *words - 1)];
            if (dice.Between(0, 3) == 0)
                line += '=' + std::to_string(dice.Between(0, 4095));
        }
    }
    line.resize(length);
    return line;
}

// A line of binary: 8 to 64 bytes of any value but CR and LF, without its line break.
std::string BinaryLine(Dice& dice) {
    std::string line(dice.Between(8, 64), '\0');
    for (char& c : line) {
        unsigned b = dice.Between(0, 255);
        // Zero takes the place of CR and LF, so that a line cannot break in the middle.
        if (b == '\r' || b == '\n')
            b = 0;
        c = static_cast<char>(b);
    }
    return line;
}

// Cycles through the 23 letters A to W as if `from` letters had gone before: Letters(25, 3) gives
// "CDE".
std::string Letters(std::size_t from, std::size_t count) {
    std::string run(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        run[i] = static_cast<char>('A' + (from + i) % 23);
    return run;
}

} // namespace

const std::vector<FloodPattern>& FloodPatterns() {
    static const std::vector<FloodPattern> patterns = {
        {"frames", "the keyboard's numbered frames [Flood=000001]..."},
        {"letters", "one unbroken run of letters, no blank or bracket"},
        {"lines-lf", "text in lines of 4-90 characters, each ending in LF"},
        {"lines-crlf", "text in lines of 4-90 characters, each ending in CR LF"},
        {"binary", "lines of 8-64 bytes of any value but CR and LF, each ending in CR LF"},
        {"mix", "frames, text lines (LF and CR LF), binary lines and runs of letters interleaved"},
    };
    return patterns;
}

std::string FloodBytes(const std::string& name, std::size_t total) {
    std::string bytes;
    bytes.reserve(total + 4096);
    Dice dice(0x4B5852); // "KXR"
    std::uint64_t line = 0;
    if (name == "frames") {
        FloodSource source(4096);
        while (bytes.size() < total)
            bytes += source.NextBlock();
    } else if (name == "letters") {
        bytes = Letters(0, total);
    } else if (name == "lines-lf" || name == "lines-crlf") {
        const char* end = name == "lines-lf" ? "\n" : "\r\n";
        while (bytes.size() < total)
            bytes += TextLine(dice, ++line) + end;
    } else if (name == "binary") {
        while (bytes.size() < total)
            bytes += BinaryLine(dice) + "\r\n";
    } else if (name == "mix") {
        // Counts on across the pieces, as `line` does, so the frame numbers stay in sequence
        // whatever comes between them.
        std::uint64_t frame = 0;
        while (bytes.size() < total) {
            switch (dice.Between(0, 4)) {
            case 0:
                for (unsigned n = dice.Between(1, 8); n > 0; --n)
                    bytes += FloodSource::Frame(++frame);
                break;
            case 1:
                bytes += TextLine(dice, ++line) + "\n";
                break;
            case 2:
                bytes += TextLine(dice, ++line) + "\r\n";
                break;
            case 3:
                bytes += BinaryLine(dice) + "\r\n";
                break;
            default:
                // Starting at the current size makes each letter depend only on its offset in the
                // whole stream.
                bytes += Letters(bytes.size(), dice.Between(100, 600));
                break;
            }
        }
    } else {
        throw std::invalid_argument("no flood pattern is called " + name);
    }
    // The last piece may be cut anywhere, even between CR and LF.
    bytes.resize(total);
    return bytes;
}

// Empty entries are skipped, so "frames,,mix" gives two names and an empty list gives none.
// Repeats are kept, and blanks count as part of a name: " mix" is refused.
std::vector<std::string> FloodPatternNames(const std::string& list) {
    std::vector<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        if (name.empty())
            continue;
        const auto& known = FloodPatterns();
        if (std::none_of(known.begin(), known.end(),
                         [&](const FloodPattern& p) { return p.name == name; }))
            throw std::invalid_argument("no flood pattern is called " + name);
        names.push_back(name);
    }
    return names;
}
