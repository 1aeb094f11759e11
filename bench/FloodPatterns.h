#pragma once

// The traffic a flood benchmark sends, by name: the same bytes for every program and every run
// (kxr-bench-flood, kxr-bench-peers), so that figures of one pattern compare.
//   frames      the emulator's numbered frames [Flood=000001][Flood=000002]...
//   letters     one unbroken run of letters, no blank or bracket: text layout finds no place
//               to break it
//   lines-lf    text in lines of 4 to 90 characters (words, figures, blanks), each ending in LF,
//               as a device that prints its readings sends them
//   lines-crlf  the same lines ending in CR LF
//   binary      lines of 8 to 64 bytes of any value but CR and LF (control bytes, the upper
//               half), each ending in CR LF
//   mix         all of the above interleaved, a piece of each at a time
// Every pattern is built from a fixed seed: the bytes at a position never change.
#include <cstddef>
#include <string>
#include <vector>

struct FloodPattern {
    std::string name;
    std::string about; // one line for the tables
};

// In the order the benchmarks run them.
const std::vector<FloodPattern>& FloodPatterns();

// The first `total` bytes of the pattern `name`; throws std::invalid_argument for a name that
// is none of them.
std::string FloodBytes(const std::string& name, std::size_t total);

// The names in `list` (comma-separated) that are patterns, in its order; throws
// std::invalid_argument naming the first that is not.
std::vector<std::string> FloodPatternNames(const std::string& list);
