/*
 * Bounds waits by a deadline on the performance counter. PumpUntil and PumpFor handle messages
 * meanwhile; UntilMessageWaits and Until leave posted ones queued, so that a test can look at the
 * port after an event was posted but before it is handled.
 */
#include "UiWait_win32.h"

#include "UiDriver.h"

#include <kxr/Application.h>

#include <windows.h>

namespace kxr::linetest {

namespace {

// How often Until, which handles no message, looks at its condition.
constexpr double LookMs = 5;

} // namespace

double UiWait::NowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool UiWait::PumpUntil(const std::function<bool()>& done, unsigned ms) {
    return UiDriver::Get().PumpUntil(done, static_cast<int>(ms));
}

void UiWait::PumpFor(unsigned ms) {
    // Wakes only for messages: what it measures (processor time) is not its own.
    const double deadline = NowMs() + ms;
    for (;;) {
        Application->ProcessMessages();
        const double left = deadline - NowMs();
        if (left <= 0)
            return;
        // The cast cuts 0.4 ms down to 0, which would return at once and spin; the added 1 makes
        // it a real sleep.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left) + 1, QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

bool UiWait::UntilMessageWaits(unsigned ms) {
    const double deadline = NowMs() + ms;
    for (;;) {
        MSG message;
        // PM_NOREMOVE leaves the message in the queue, so a posted event has not run when the test
        // goes on.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE))
            return true;
        const double left = deadline - NowMs();
        if (left <= 0)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left) + 1, QS_ALLPOSTMESSAGE,
                                    MWMO_INPUTAVAILABLE);
    }
}

bool UiWait::Until(const std::function<bool()>& done, unsigned ms) {
    const double deadline = NowMs() + ms;
    while (!done()) {
        // Looked at once more, for a condition that came true since the last look.
        if (NowMs() >= deadline)
            return done();
        Sleep(static_cast<DWORD>(LookMs));
    }
    return true;
}

} // namespace kxr::linetest
