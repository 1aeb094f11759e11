/*
 * Installs itself as the port's data handler for as long as it lives, and logs each call's count,
 * bytes, times and nesting depth.
 */
#include "DataRecorder_win32.h"

#include "UiWait_win32.h"

namespace kxr::linetest {

DataRecorder::DataRecorder(TAfComPort& port) : port_(port), thread_(GetCurrentThreadId()) {
    port_.OnDataRecived = [this](TObject* sender, unsigned count) {
        // Kept in a local, because a handler nested within this one raises calls.
        const int call = ++calls;
        ++depth;
        deepest = depth > deepest ? depth : deepest;
        if (sender != &port_ || GetCurrentThreadId() != thread_)
            offThread = true;
        startedMs.push_back(UiWait::NowMs());
        counts.push_back(count);
        std::string block;
        if (reads(call))
            block = port_.ReadString();
        bytes += block;
        blocks.push_back(block);
        if (inside)
            inside(call);
        endedMs.push_back(UiWait::NowMs());
        --depth;
    };
}

DataRecorder::~DataRecorder() {
    // The handler holds this, so it must not outlive the recorder.
    port_.OnDataRecived = nullptr;
}

} // namespace kxr::linetest
