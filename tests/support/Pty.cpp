#include "Pty.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

Pty::Pty() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    slavePath_ = name;
    // Child processes that a test starts must not inherit the line and keep it alive.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
}

Pty::~Pty() {
    CloseMaster();
    CloseSlave();
}

void Pty::Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                pollfd p{master_, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            throw std::runtime_error("pty write failed");
        }
        done += static_cast<std::size_t>(n);
    }
}

namespace {
using Clock = std::chrono::steady_clock;

// Reads what is there within `wait`; false when nothing came or the line is gone.
bool ReadSome(int fd, std::string& out, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0 || !(p.revents & POLLIN))
        return false;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0)
        return false;
    out.append(buf, static_cast<std::size_t>(n));
    return true;
}
} // namespace

std::string Pty::ReadFor(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    std::string out;
    auto end = Clock::now() + limit;
    while (Clock::now() < end && ReadSome(master_, out, quiet)) {
    }
    return out;
}

std::string Pty::ReadAtLeast(std::size_t count, std::chrono::milliseconds limit) {
    std::string out;
    auto end = Clock::now() + limit;
    while (out.size() < count && Clock::now() < end)
        ReadSome(master_, out, std::chrono::milliseconds(20));
    return out;
}

void Pty::CloseMaster() {
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void Pty::CloseSlave() {
    if (slave_ >= 0)
        ::close(slave_);
    slave_ = -1;
}
