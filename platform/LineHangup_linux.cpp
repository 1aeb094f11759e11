/*
 * Polls the descriptor once with a zero timeout, so asking never blocks.
 */
#include "LineHangup.h"

#include <poll.h>

bool LineHungUp(std::intptr_t handle) {
    pollfd p{static_cast<int>(handle), POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
