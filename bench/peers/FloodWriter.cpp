#include "FloodWriter.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

FloodWriter::FloodWriter(int masterFd, const std::string& slavePath) : master_(masterFd) {
    slave_ = ::open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0)
        throw std::runtime_error("cannot open " + slavePath);
}

FloodWriter::~FloodWriter() {
    ::close(slave_);
}

std::size_t FloodWriter::Waiting() const {
    int n = 0;
    return ::ioctl(slave_, TIOCINQ, &n) == 0 ? static_cast<std::size_t>(n) : 0;
}

FloodWriter::Result FloodWriter::Flood(const std::string& bytes, std::size_t block, int stallMs) {
    Result r;
    const auto stall = std::chrono::milliseconds(stallMs);
    // Progress is a byte taken by the program: written minus what still waits.
    std::size_t& taken = r.read;
    Clock::time_point lastProgress = Clock::now();
    auto noteProgress = [&] {
        const std::size_t now = r.written - std::min(r.written, Waiting());
        if (now != taken) {
            taken = now;
            lastProgress = Clock::now();
        }
        return Clock::now() - lastProgress < stall;
    };
    r.first = Clock::now();
    while (r.written < bytes.size()) {
        const std::size_t n = std::min(block, bytes.size() - r.written);
        const ssize_t w = ::write(master_, bytes.data() + r.written, n);
        if (w > 0) {
            r.written += static_cast<std::size_t>(w);
            lastProgress = Clock::now();
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) {
            r.failure = "the line broke down after " + std::to_string(r.written) + " bytes";
            return r;
        }
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        if (!noteProgress()) {
            r.failure = "took no byte for " + std::to_string(stallMs / 1000) + " s after " +
                        std::to_string(taken) + " bytes";
            return r;
        }
    }
    // The kernel moves written bytes into the slave's queue from a worker of its own, so the
    // queue may look empty a moment before the last bytes land in it: empty twice, 10 ms
    // apart, counts (the caller looks again once the program has gone quiet).
    for (int empty = 0; empty < 2;) {
        empty = Waiting() == 0 ? empty + 1 : 0;
        if (empty < 2)
            ::poll(nullptr, 0, 10);
        if (!noteProgress()) {
            r.failure = "stopped taking bytes for " + std::to_string(stallMs / 1000) + " s with " +
                        std::to_string(Waiting()) + " unread";
            return r;
        }
    }
    r.drained = Clock::now();
    r.read = r.written;
    r.taken = true;
    return r;
}

FloodWriter::Paced FloodWriter::Flood(const std::string& bytes, std::size_t block, double rate,
                                      std::chrono::milliseconds span, int stallMs) {
    Paced r;
    std::size_t written = 0;
    std::size_t taken = 0;
    Clock::time_point lastProgress = Clock::now();
    auto stalled = [&] {
        const std::size_t now = written - std::min(written, Waiting());
        if (now != taken) {
            taken = now;
            lastProgress = Clock::now();
        }
        return Clock::now() - lastProgress >= std::chrono::milliseconds(stallMs);
    };
    // Writes what is due, a block at a time, until the line takes no more; true when it broke.
    auto writeDue = [&](std::size_t due) {
        while (written < due) {
            const ssize_t w = ::write(master_, bytes.data() + written, std::min(block, due - written));
            if (w > 0) {
                written += static_cast<std::size_t>(w);
                continue;
            }
            return w < 0 && errno != EAGAIN && errno != EINTR;
        }
        return false;
    };
    r.first = Clock::now();
    r.over = r.first + span;
    for (Clock::time_point now = r.first; now < r.over; now = Clock::now()) {
        const double elapsed = std::chrono::duration<double>(now - r.first).count();
        const std::size_t due =
            rate > 0 ? std::min(bytes.size(), static_cast<std::size_t>(rate * elapsed))
                     : bytes.size();
        if (writeDue(due)) {
            r.failure = "the line broke down after " + std::to_string(written) + " bytes";
            return r;
        }
        // The line is full, or nothing more is due yet: a moment, or until the line has room.
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, written < due ? 1 : 0, written < due ? 10 : 1);
        if (stalled()) {
            r.failure = "took no byte for " + std::to_string(stallMs / 1000) + " s after " +
                        std::to_string(taken) + " bytes";
            return r;
        }
    }
    r.sent = rate > 0 ? std::min(bytes.size(), static_cast<std::size_t>(
                                                   rate * std::chrono::duration<double>(span).count()))
                      : written;
    stalled();
    r.waiting = r.sent - std::min(r.sent, taken);
    // The rest of what was due, then until the program has taken it all.
    for (int empty = 0; empty < 2;) {
        if (writeDue(r.sent)) {
            r.failure = "the line broke down after " + std::to_string(written) + " bytes";
            return r;
        }
        empty = written == r.sent && Waiting() == 0 ? empty + 1 : 0;
        if (empty < 2) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, written < r.sent ? 1 : 0, 10);
        }
        if (stalled()) {
            r.failure = "stopped taking bytes for " + std::to_string(stallMs / 1000) + " s with " +
                        std::to_string(r.sent - taken) + " still to take";
            return r;
        }
    }
    r.drained = Clock::now();
    r.taken = true;
    return r;
}
