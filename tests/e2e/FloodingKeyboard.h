#pragma once

#include "ComLink.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A keyboard that floods its line once the console has found it: on a pseudo-terminal linked as
// COM `number` in `folder`, it answers the console's probe ([Status?] with [Ready]) and every
// other command with [Ok]; after StartFlood it sends the emulator's numbered frames as fast as
// the line takes them, until the flood's bytes run out or it is stopped. Each command it
// receives is noted with the moment it came and how much of the flood the console had taken
// from the line by then (what was written less what still waits in the line): what a console
// did with the flood while the command waited tells whether it served its user first.
// Everything runs on a thread of its own, which ends with the object.
class FloodingKeyboard {
public:
    using Clock = std::chrono::steady_clock;

    FloodingKeyboard(const std::string& folder, int number);
    ~FloodingKeyboard();
    FloodingKeyboard(const FloodingKeyboard&) = delete;
    FloodingKeyboard& operator=(const FloodingKeyboard&) = delete;

    struct Command {
        std::string frame; // "[Buzzer+]"
        Clock::time_point at;
        std::size_t floodTaken;
    };
    // Waits for the `nth` (from 1) command `frame`, at most `limit`.
    std::optional<Command> WaitCommand(const std::string& frame, std::chrono::milliseconds limit,
                                       int nth = 1);
    int Count(const std::string& frame);

    // Starts sending `bytes` frames of the flood.
    void StartFlood(std::size_t bytes);
    // The flood's bytes the console has taken from the line so far.
    std::size_t FloodTaken();
    // Waits until the console has taken at least `bytes` of the flood, at most `limit`.
    bool WaitFloodTaken(std::size_t bytes, std::chrono::milliseconds limit);
    // Every received command so far, for a failure's message.
    std::string Received();

private:
    void Serve();
    std::size_t TakenLocked() const;

    ComLink link_;
    int slave_ = -1; // for how much waits in the line
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Command> commands_;
    std::string flood_;
    std::size_t written_ = 0;
    bool flooding_ = false;
    std::thread thread_;
};
