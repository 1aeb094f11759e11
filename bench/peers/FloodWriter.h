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

    // A keyboard that sends at `rate` bytes a second for `span` (as fast as the line takes them
    // when `rate` is 0), whether or not the program keeps up: what the line has not taken yet
    // waits with the keyboard. When the time is over, how much it had sent and how much of that
    // the program had not taken yet; then the rest goes as fast as the line takes it, and the
    // result says when the program had taken it all.
    struct Paced {
        bool taken = false;
        std::size_t sent = 0;    // due within the span (unpaced: what the line took)
        std::size_t waiting = 0; // of those, not yet taken by the program when the span was over
        Clock::time_point first;
        Clock::time_point over;    // the end of the span
        Clock::time_point drained; // when the program had taken every byte sent
        std::string failure;
    };
    // `bytes` must hold at least what the span asks for.
    Paced Flood(const std::string& bytes, std::size_t block, double rate,
                std::chrono::milliseconds span, int stallMs);

    // Bytes written to the line and not yet read by the program.
    std::size_t Waiting() const;

private:
    int master_;
    int slave_ = -1;
};
