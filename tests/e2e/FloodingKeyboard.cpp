/*
 * Serves one end of a pseudo-terminal in a single loop that reads commands, notes and answers
 * them, and puts flood into the line when no answer is pending. The loop and the test's calls
 * share the command list and the flood's state under one mutex, and each completed round wakes the
 * calls that wait. How much the console has read is worked out from the bytes written and those
 * still queued on the slave side.
 */
#include "FloodingKeyboard.h"

#include "FloodSource.h"
#include "FrameReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

FloodingKeyboard::FloodingKeyboard(const std::string& folder, int number)
    : link_(folder, number, [](int) { return false; }) {
    // Held open for the queue length only: a read here would take bytes meant for the console.
    slave_ = ::open(link_.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
        throw std::runtime_error("the flooding keyboard could not set up its line");
    thread_ = std::thread([this] { Serve(); });
}

FloodingKeyboard::~FloodingKeyboard() {
    const char stop = 0;
    (void)!::write(stop_[1], &stop, 1);
    // The byte in the pipe wakes the poll, and the descriptors are closed only after the join,
    // since Serve() uses them until it returns.
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
    ::close(slave_);
}

// The caller holds mutex_, so that written_ stands still while the queue is measured.
std::size_t FloodingKeyboard::TakenLocked() const {
    int waiting = 0;
    if (::ioctl(slave_, TIOCINQ, &waiting) != 0)
        waiting = 0;
    // Answers wait in the same queue, so it can hold more than the flood wrote: with 0 written and
    // "[Ready]" waiting, 0 - min(0, 7) gives 0 where a plain subtraction would wrap round.
    return written_ - std::min(written_, static_cast<std::size_t>(waiting));
}

void FloodingKeyboard::Serve() {
    FrameReader reader;
    std::string answers;
    for (;;) {
        bool flooding = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            flooding = flooding_ && written_ < flood_.size();
        }
        // POLLOUT is asked for only with something to send; an idle line is writable, and the poll
        // would return at once every time.
        pollfd fds[2] = {{link_.MasterFd(), static_cast<short>(POLLIN | (flooding || !answers.empty()
                                                                              ? POLLOUT
                                                                              : 0)),
                          0},
                         {stop_[0], POLLIN, 0}};
        // The flood's progress shows in the line's queue without any event: looked at often.
        if (::poll(fds, 2, 20) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            char buf[4096];
            const ssize_t n = ::read(link_.MasterFd(), buf, sizeof buf);
            for (const std::string& body : reader.Feed(std::string_view(buf, n > 0 ? n : 0))) {
                answers += body == "Status?" ? "[Ready]" : "[Ok]";
                const std::lock_guard<std::mutex> lock(mutex_);
                // Measured before this command's answer is written, so the answer is not in the
                // queue yet.
                commands_.push_back({"[" + body + "]", Clock::now(), TakenLocked()});
            }
        }
        // Answers go first, whole, between two writes of the flood.
        while (!answers.empty()) {
            const ssize_t w = ::write(link_.MasterFd(), answers.data(), answers.size());
            if (w <= 0)
                break;
            answers.erase(0, static_cast<std::size_t>(w));
        }
        if (answers.empty() && flooding) {
            // The lock spans the write and the count: between the two, TakenLocked() would see the
            // new bytes waiting but not written, and report too little taken.
            const std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t n = std::min<std::size_t>(4096, flood_.size() - written_);
            const ssize_t w = ::write(link_.MasterFd(), flood_.data() + written_, n);
            if (w > 0)
                written_ += static_cast<std::size_t>(w);
        }
        changed_.notify_all();
    }
}

std::optional<FloodingKeyboard::Command>
FloodingKeyboard::WaitCommand(const std::string& frame, std::chrono::milliseconds limit, int nth) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<Command> found;
    // Commands that came before the call count too, so one already noted returns at once.
    changed_.wait_for(lock, limit, [&] {
        int seen = 0;
        for (const Command& c : commands_)
            if (c.frame == frame && ++seen == nth) {
                found = c;
                return true;
            }
        return false;
    });
    return found;
}

int FloodingKeyboard::Count(const std::string& frame) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(commands_.begin(), commands_.end(),
                                          [&](const Command& c) { return c.frame == frame; }));
}

void FloodingKeyboard::StartFlood(std::size_t bytes) {
    FloodSource source(4096);
    std::string flood;
    while (flood.size() < bytes)
        flood += source.NextBlock();
    // Whole blocks can overshoot; the cut makes the size exact, even within a frame.
    flood.resize(bytes);
    const std::lock_guard<std::mutex> lock(mutex_);
    flood_ = std::move(flood);
    written_ = 0;
    flooding_ = true;
}

std::size_t FloodingKeyboard::FloodTaken() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return TakenLocked();
}

bool FloodingKeyboard::WaitFloodTaken(std::size_t bytes, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return TakenLocked() >= bytes; });
}

std::string FloodingKeyboard::Received() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const Command& c : commands_)
        all += c.frame + " ";
    return all;
}
