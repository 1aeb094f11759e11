#pragma once

// The byte stream of a flood: the same on both sides of the line from its seed alone, so the
// receiver checks every byte without the stream ever crossing the control socket. A xorshift
// sequence takes every byte value and has no short period, so a dropped, doubled or swapped
// block shows at its first byte.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxr::linetest {

class FloodPattern {
public:
    explicit FloodPattern(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}

    char Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<char>(state_ >> 24);
    }

    std::string Take(std::size_t count) {
        std::string bytes(count, '\0');
        for (char& b : bytes)
            b = Next();
        return bytes;
    }

private:
    std::uint32_t state_;
};

} // namespace kxr::linetest
