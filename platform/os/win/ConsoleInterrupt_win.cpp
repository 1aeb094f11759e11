// Ctrl+C and Ctrl+Break through the console's control handler, which the system runs on a
// thread of its own.
#include "ConsoleInterrupt_win.h"

#include <atomic>
#include <windows.h>

namespace kxr {

namespace {

std::atomic<bool> caught{false};
std::atomic<bool> requested{false};
std::atomic<ConsoleInterrupt::Told> toldFunction{nullptr};
std::atomic<void*> toldContext{nullptr};

BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console, logging off: the system's way
    if (requested.exchange(true))
        return FALSE; // the second request: the next handler, the system's, ends the program
    if (const ConsoleInterrupt::Told told = toldFunction.load())
        told(toldContext.load());
    return TRUE;
}

} // namespace

bool ConsoleInterrupt::Catch(Told told, void* context) {
    toldContext = context;
    toldFunction = told;
    if (caught.exchange(true))
        return true;
    if (SetConsoleCtrlHandler(&OnControl, TRUE))
        return true;
    caught = false;
    return false;
}

bool ConsoleInterrupt::Requested() {
    return requested.load();
}

} // namespace kxr
