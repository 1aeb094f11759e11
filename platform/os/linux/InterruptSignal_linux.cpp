// SIGINT and SIGTERM through a pipe written by the handler (write and sigaction are safe in a
// signal handler; nothing else is done there).
#include "InterruptSignal_linux.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kxr {

namespace {

int pipeEnds[2] = {-1, -1};
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnRequest(int signal) {
    if (requested.exchange(true)) {
        // The second request: what the signal does by default, now.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
}

} // namespace

bool InterruptSignal::Catch() {
    if (pipeEnds[0] >= 0)
        return true;
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return false;
    }
    struct sigaction catcher {};
    catcher.sa_handler = OnRequest;
    sigemptyset(&catcher.sa_mask);
    // Calls in progress go on (a write to a terminal is not cut short); whoever waits for the
    // request polls the pipe, and poll is never restarted.
    catcher.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM})
        sigaction(signal, &catcher, nullptr);
    return true;
}

bool InterruptSignal::Requested() {
    return requested.load();
}

int InterruptSignal::Descriptor() {
    return pipeEnds[0];
}

void InterruptSignal::Take() {
    if (pipeEnds[0] < 0)
        return;
    char bytes[16];
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace kxr
