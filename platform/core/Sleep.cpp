/*
 * Blocks the calling thread for at least ms milliseconds, handling no messages meanwhile.
 */
#include <kxr/Sleep.h>

#include <chrono>
#include <thread>

namespace kxr {

void SleepFor(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace kxr
