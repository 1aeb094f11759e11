/*
 * Polls with a zero timeout, so the check returns at once without reading data.
 */
#include "LineHangup_linux.h"

#include <poll.h>

namespace kxr {

bool LineHungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace kxr
