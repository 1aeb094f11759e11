#pragma once

#include "FloodSource.h"
#include "FrameReader.h"
#include "KeyboardState.h"
#include "SimOptions.h"

#include <chrono>
#include <deque>
#include <memory>
#include <ostream>
#include <string>

// The emulator's loop: reads commands from the line, runs them on the keyboard state, and
// writes the answers as the fault modes plan them, each planned write as one write() to the
// line. It reports on `out`, one line per event, for a person and for tests alike:
//   rx [Status?]      a command received (bytes that are not printable as \xNN)
//   tx [Ready]        one write of an answer, when it is made
//   skipped N bytes   noise between commands
// and the state picture after every change. Single-threaded: poll() on the line, a stop
// descriptor and the clock.
class Simulator {
public:
    using Clock = std::chrono::steady_clock;

    // `lineFd` is the master side of the line, non-blocking; it stays the caller's.
    Simulator(int lineFd, const SimOptions& options, std::ostream& out);

    // Serves the line until `stopFd` becomes readable or the line breaks down.
    void Run(int stopFd);

    const KeyboardState& State() const { return state_; }

    // Bytes as the report shows them: printable ASCII as is, the rest as \xNN.
    static std::string Printable(const std::string& bytes);

private:
    struct Timed {
        Clock::time_point due;
        std::string bytes;
    };

    void TakeInput(const std::string& bytes, Clock::time_point now);
    void Flush(Clock::time_point now);
    void Flood(Clock::time_point now);
    int PollTimeout(Clock::time_point now) const;

    int line_;
    SimOptions options_;
    std::ostream& out_;
    KeyboardState state_;
    FrameReader reader_;
    std::deque<Timed> planned_; // answer writes, due times never decreasing
    std::string outgoing_;      // bytes handed to the line but not taken by it yet
    std::unique_ptr<FloodSource> flood_;
    Clock::time_point nextFlood_;
    Clock::time_point nextFloodReport_;
    std::uint64_t floodSent_ = 0;
    std::uint64_t floodDropped_ = 0;
};
