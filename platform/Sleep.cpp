/*
 * Leaves the wait to the standard library, which may overrun it.
 */
#include "Sleep.h"

#include <chrono>
#include <thread>

void Sleep(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
