#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <windows.h>

// The test driver's message-only window: actions run from the message loop at a time, and a way
// to wait until everything posted so far has been handled. Its messages come from whatever loop
// runs, modal loops (message boxes) included.
class DriverWindow {
public:
    static DriverWindow& Get();

    // Runs `action` from the message loop `ms` milliseconds from now (0: as soon as messages are
    // next handled), once or, with `repeat`, every `ms` until cancelled. Returns its number.
    UINT_PTR Schedule(int ms, std::function<void()> action, bool repeat = false);
    void Cancel(UINT_PTR id);

    // Handles messages until all that were posted to this thread before the call are handled.
    bool Flush();

    // Handles messages until `done` holds (true) or `limitMs` passes (false), sleeping while
    // none come (waking at least every 5 ms, for conditions that other threads change).
    static bool Pump(const std::function<bool()>& done, int limitMs);

private:
    DriverWindow();
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Run(UINT_PTR id);

    struct Entry {
        std::function<void()> action;
        bool repeat = false;
    };
    HWND window_ = nullptr;
    std::map<UINT_PTR, Entry> entries_;
    UINT_PTR next_ = 1;
    std::uint64_t flushesPosted_ = 0;
    std::uint64_t flushesSeen_ = 0;
};
