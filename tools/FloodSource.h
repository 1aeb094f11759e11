#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of --flood: an endless run of numbered frames, [Flood=000001][Flood=000002]...,
// handed out in blocks of a fixed size. Blocks cut frames wherever they fall; joined again
// they give the unbroken run, so a reader can tell whether bytes were lost on the way.
class FloodSource {
public:
    explicit FloodSource(std::size_t blockSize) : blockSize_(blockSize) {}

    std::string NextBlock();
    std::size_t BlockSize() const { return blockSize_; }

    // The frame with sequence number `n` (from 1).
    static std::string Frame(std::uint64_t n);

private:
    std::size_t blockSize_;
    std::uint64_t next_ = 1;
    std::string carry_; // the part of the last frame that did not fit the previous block
};
