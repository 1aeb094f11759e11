#pragma once

#include <kxr/AfComPort.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kxr::linetest {

// Installs itself as a port's data-received handler and records what each event saw: when it
// ran, on which thread, whether it was entered while already running, and the bytes it read.
class DataRecorder {
public:
    explicit DataRecorder(TAfComPort& port);
    ~DataRecorder();
    DataRecorder(const DataRecorder&) = delete;
    DataRecorder& operator=(const DataRecorder&) = delete;

    // Whether a call reads the port; by call number, from 1. Reads by default.
    std::function<bool(int call)> reads = [](int) { return true; };
    // Runs inside the handler after the read, with the call number.
    std::function<void(int call)> inside;

    // Forgets what was recorded.
    void Clear();

    int calls = 0;
    int depth = 0;
    int deepest = 0;
    bool offThread = false;          // a call ran on another thread than the one that made us
    std::string bytes;               // everything read, in order
    std::vector<unsigned> counts;    // Count of each call
    std::vector<std::string> blocks; // what each call read
    std::vector<double> startedMs;
    std::vector<double> endedMs;

private:
    TAfComPort& port_;
    std::thread::id thread_;
};

// A monotonic clock in milliseconds, for measuring.
double NowMs();

// Waits, handling no message, until `done` holds (looked at every few milliseconds); false
// after `ms`.
bool Until(const std::function<bool()>& done, unsigned ms);

} // namespace kxr::linetest
