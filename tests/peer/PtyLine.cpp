/*
 * Creates a pseudo-terminal, points a symbolic link at its slave and moves bytes through the
 * master without blocking. Outgoing bytes wait in out_, where Queue appends and FlushSome writes
 * on from outDone_; while Pending() is above zero the owner has to call FlushSome again when the
 * master is writable. Incoming bytes are not kept here: Drain hands them straight to the caller.
 * Unread and Settings look at the terminal from the slave's side, through the descriptor held open
 * for the life of the object.
 */
#include "PtyLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kxr::linetest {

namespace {

// Reads errno, so it must be called before any clean-up: a close() in between could change the
// value.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// A speed_t may be a code instead of the rate itself, so the known ones are translated; any other
// comes back as its raw value.
unsigned long BaudOf(speed_t speed) {
    switch (speed) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return speed;
    }
}

} // namespace

// The destructor does not run when a constructor throws, so each failure below closes what was
// opened so far.
PtyLine::PtyLine(std::string link) : link_(std::move(link)) {
    // O_NONBLOCK is what lets FlushSome and Drain stop with EAGAIN; O_NOCTTY keeps the terminal
    // from becoming the peer's controlling one.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0)
        throw SystemError("posix_openpt");
    // The slave cannot be opened until it is unlocked, so this comes before the open below.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        const auto error = SystemError("grantpt/unlockpt");
        close(master_);
        throw error;
    }
    char name[128];
    // The _r form fills a buffer of our own, where ptsname would share a static one between
    // threads.
    if (ptsname_r(master_, name, sizeof name) != 0) {
        const auto error = SystemError("ptsname_r");
        close(master_);
        throw error;
    }
    slavePath_ = name;
    // Held open here so that the program closing its port leaves the master readable; the
    // line settings are deliberately left at the kernel's cooked defaults, so that only what
    // the program sets makes the line raw.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0) {
        const auto error = SystemError("open slave");
        close(master_);
        throw error;
    }
    const std::string temporary = link_ + ".new";
    // symlink() fails if the name exists, so a leftover is cleared first; that there usually is
    // none is no error. The rename then replaces the old link in one step.
    unlink(temporary.c_str());
    if (symlink(slavePath_.c_str(), temporary.c_str()) != 0 ||
        rename(temporary.c_str(), link_.c_str()) != 0) {
        const auto error = SystemError("re-point " + link_);
        close(slave_);
        close(master_);
        throw error;
    }
}

PtyLine::~PtyLine() {
    // The master first: the program's side hangs up at once, whatever holds the slave.
    close(master_);
    close(slave_);
}

void PtyLine::Queue(std::string_view bytes) {
    // Space is reclaimed only when everything queued has been written. Otherwise the written part
    // stays in front: with 10 bytes of which 4 are written, queuing 3 more leaves 9 pending.
    if (outDone_ == out_.size()) {
        out_.clear();
        outDone_ = 0;
    }
    out_.append(bytes);
}

// A full pseudo-terminal (EAGAIN) counts as success: the rest stays queued from outDone_ on. If 6
// of 10 bytes go, sent grows by 6 and Pending() is 4.
bool PtyLine::FlushSome() {
    while (outDone_ < out_.size()) {
        const ssize_t n = write(master_, out_.data() + outDone_, out_.size() - outDone_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN;
        }
        outDone_ += static_cast<std::size_t>(n);
        sent += static_cast<std::uint64_t>(n);
    }
    out_.clear();
    outDone_ = 0;
    return true;
}

// Reads until nothing is left, in blocks of up to 64 KiB. Whatever was appended before an error
// stays in the caller's string and in received.
bool PtyLine::Drain(std::string& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN;
        }
        if (n == 0)
            return true;
        into.append(buffer, static_cast<std::size_t>(n));
        received += static_cast<std::uint64_t>(n);
    }
}

// Asks without consuming anything; a failed query counts as 0.
std::size_t PtyLine::Unread() const {
    int count = 0;
    return ioctl(slave_, FIONREAD, &count) == 0 && count > 0 ? static_cast<std::size_t>(count) : 0;
}

// Settings belong to the terminal and not to a descriptor, so our own slave shows what the program
// set through its open. A failure is returned as "error=..." text and not thrown.
std::string PtyLine::Settings() const {
    termios t{};
    if (tcgetattr(slave_, &t) != 0)
        return "error=" + std::string(std::strerror(errno));
    const auto flag = [](tcflag_t field, tcflag_t bit) { return (field & bit) ? "1" : "0"; };
    int csize = 8;
    // The character size is a field of several bits, so it is compared as a whole; CS8 takes the
    // default and keeps the 8 set above.
    switch (t.c_cflag & CSIZE) {
    case CS5:
        csize = 5;
        break;
    case CS6:
        csize = 6;
        break;
    case CS7:
        csize = 7;
        break;
    default:
        break;
    }
    // One line with single blanks between the pairs, as the reply it goes into must not contain a
    // line break.
    char text[512];
    std::snprintf(text, sizeof text,
                  "ispeed=%lu ospeed=%lu csize=%d parenb=%s cstopb=%s crtscts=%s clocal=%s "
                  "cread=%s ixon=%s ixoff=%s ixany=%s inpck=%s istrip=%s icrnl=%s inlcr=%s "
                  "igncr=%s opost=%s icanon=%s echo=%s isig=%s iexten=%s vmin=%u vtime=%u",
                  BaudOf(cfgetispeed(&t)), BaudOf(cfgetospeed(&t)), csize, flag(t.c_cflag, PARENB),
                  flag(t.c_cflag, CSTOPB), flag(t.c_cflag, CRTSCTS), flag(t.c_cflag, CLOCAL),
                  flag(t.c_cflag, CREAD), flag(t.c_iflag, IXON), flag(t.c_iflag, IXOFF),
                  flag(t.c_iflag, IXANY), flag(t.c_iflag, INPCK), flag(t.c_iflag, ISTRIP),
                  flag(t.c_iflag, ICRNL), flag(t.c_iflag, INLCR), flag(t.c_iflag, IGNCR),
                  flag(t.c_oflag, OPOST), flag(t.c_lflag, ICANON), flag(t.c_lflag, ECHO),
                  flag(t.c_lflag, ISIG), flag(t.c_lflag, IEXTEN),
                  static_cast<unsigned>(t.c_cc[VMIN]), static_cast<unsigned>(t.c_cc[VTIME]));
    return text;
}

} // namespace kxr::linetest
