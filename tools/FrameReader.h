#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts the keyboard's input stream into bracketed commands. The line carries no terminator, so
// a command is whatever stands between "[" and the next "]"; it may come in pieces over several
// reads, and one read may hold several commands. Bytes outside brackets are skipped, and a "["
// inside an unfinished command starts it over: the unfinished part was noise.
class FrameReader {
public:
    // Longest command body kept; a longer one is dropped as noise. The console's send queue
    // holds 2048 bytes, so no command it sends comes near this.
    static constexpr std::size_t kMaxBody = 4096;

    // Takes the next piece of the stream and returns the bodies (without brackets) of the
    // commands it completes, in order.
    std::vector<std::string> Feed(std::string_view bytes);

    // Bytes thrown away so far: outside brackets, unfinished commands cut off by a "[", and
    // overlong commands.
    std::size_t Skipped() const { return skipped_; }
    // True while a command has begun and its "]" has not come yet.
    bool InFrame() const { return inFrame_; }

private:
    std::string body_;
    bool inFrame_ = false;
    bool overlong_ = false;
    std::size_t skipped_ = 0;
};
