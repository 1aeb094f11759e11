/*
 * Clock and wait helpers, and a recorder that does its work in the lambda its constructor hangs on
 * the port, which adds to parallel lists as each event passes through.
 */
#include "DataRecorder.h"

#include <chrono>

namespace kxr::linetest {

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Until(const std::function<bool()>& done, unsigned ms) {
    const double deadline = NowMs() + ms;
    while (!done()) {
        // Looks once more, so a condition met during the last sleep still counts.
        if (NowMs() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

DataRecorder::DataRecorder(TAfComPort& port) : port_(port), thread_(std::this_thread::get_id()) {
    port_.OnDataRecived = [this](TObject* sender, unsigned count) {
        const int call = ++calls;
        ++depth;
        deepest = depth > deepest ? depth : deepest;
        if (sender != &port_ || std::this_thread::get_id() != thread_)
            offThread = true;
        startedMs.push_back(NowMs());
        counts.push_back(count);
        std::string block;
        if (reads(call))
            block = port_.ReadString();
        bytes += block;
        blocks.push_back(block);
        if (inside)
            inside(call);
        // Added on the way out: when events nest, the inner end comes first, unlike in startedMs.
        endedMs.push_back(NowMs());
        --depth;
    };
}

DataRecorder::~DataRecorder() {
    // The lambda captured this, so the port must outlive the recorder.
    port_.OnDataRecived = nullptr;
}

void DataRecorder::Clear() {
    calls = 0;
    bytes.clear();
    counts.clear();
    blocks.clear();
    startedMs.clear();
    endedMs.clear();
}

} // namespace kxr::linetest
