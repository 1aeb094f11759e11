#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// The keyboard's flood, the same code for every program measured: the bytes handed to the
// master side of the line in write() calls of one block size, as fast as the line takes them.
// It holds a descriptor of the slave side of its own, to see how many bytes still wait there
// unread (the line discipline's queue, TIOCINQ).
class FloodWriter {
public:
    FloodWriter(int masterFd, const std::string& slavePath);
    ~FloodWriter();
    FloodWriter(const FloodWriter&) = delete;
    FloodWriter& operator=(const FloodWriter&) = delete;

    using Clock = std::chrono::steady_clock;
    struct Result {
        bool taken = false;        // every byte was taken from the line
        std::size_t written = 0;   // bytes handed to the line
        std::size_t read = 0;      // bytes the program had read (all of them, or when it stopped)
        Clock::time_point first;   // before the first write
        Clock::time_point drained; // when the last byte had been taken
        std::string failure;       // why not, for the reader
    };
    // Writes `bytes` in blocks of `block` and waits until the program has taken them all from
    // the line. A program that takes nothing for `stallMs` fails the run.
    Result Flood(const std::string& bytes, std::size_t block, int stallMs);

    // Bytes written to the line and not yet read by the program.
    std::size_t Waiting() const;

private:
    int master_;
    int slave_ = -1;
};
