#include "Pty.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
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
} // namespace

bool Pty::WaitRead(std::string& out, std::chrono::milliseconds wait) {
    const int fd = master_;
    if (fd < 0)
        return false;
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

std::string Pty::ReadFor(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    std::string out;
    auto end = Clock::now() + limit;
    while (Clock::now() < end && WaitRead(out, quiet)) {
    }
    return out;
}

std::string Pty::ReadAtLeast(std::size_t count, std::chrono::milliseconds limit) {
    std::string out;
    auto end = Clock::now() + limit;
    while (out.size() < count && Clock::now() < end)
        WaitRead(out, std::chrono::milliseconds(20));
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

Pty::Settings Pty::LineSettings() const {
    termios tio{};
    // On a pseudo-terminal the master reports the settings of its slave.
    if (tcgetattr(master_, &tio) != 0)
        return {};
    Settings s;
    s.baud = cfgetospeed(&tio) == B115200 && cfgetispeed(&tio) == B115200 ? 115200u : 0u;
    s.dataBits = (tio.c_cflag & CSIZE) == CS8 ? 8 : (tio.c_cflag & CSIZE) == CS7 ? 7 : 0;
    s.parity = tio.c_cflag & PARENB;
    s.twoStopBits = tio.c_cflag & CSTOPB;
    s.hardwareFlow = tio.c_cflag & CRTSCTS;
    s.softwareFlow = tio.c_iflag & (IXON | IXOFF | IXANY);
    s.raw = (tio.c_cflag & CREAD) &&
            !(tio.c_iflag & (ISTRIP | INLCR | IGNCR | ICRNL | INPCK | PARMRK)) &&
            !(tio.c_oflag & OPOST) && !(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    return s;
}

bool Pty::WaitUntilWaiting(std::size_t count, std::chrono::milliseconds limit) {
    // This object keeps its own descriptor of the slave side open: the bytes that wait in the
    // terminal's input queue are the ones the side under test has not read yet.
    const auto end = Clock::now() + limit;
    for (;;) {
        int waiting = 0;
        if (slave_ >= 0 && ::ioctl(slave_, FIONREAD, &waiting) == 0 &&
            static_cast<std::size_t>(waiting) >= count)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        if (waiting > 0) {
            // Some came; the rest is on its way through the terminal.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        pollfd p{slave_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0)
            return false;
    }
}

bool Pty::WaitUntilTaken(std::chrono::milliseconds limit) {
    // The terminal tells of no moment when its input queue empties: it is looked at every
    // millisecond.
    const auto end = Clock::now() + limit;
    for (;;) {
        int waiting = 0;
        if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &waiting) != 0)
            return false;
        if (waiting == 0)
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
