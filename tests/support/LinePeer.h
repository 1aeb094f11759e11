#pragma once

#include "Pty.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The keyboard's side of a pseudo-terminal, on a thread of its own: it records every byte the
// console sends and, after each read, asks the subclass what to write back. Subclasses call
// Stop() in their destructor, so the thread never runs into a half-destroyed object.
class LinePeer {
public:
    struct Write {
        std::chrono::milliseconds delay; // after the read (or the write before)
        std::string bytes;
    };

    explicit LinePeer(Pty& pty) : pty_(pty) {}
    virtual ~LinePeer() { Stop(); }
    LinePeer(const LinePeer&) = delete;
    LinePeer& operator=(const LinePeer&) = delete;

    std::string Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Forgets what came so far.
    void ClearReceived() {
        std::lock_guard lock(mutex_);
        received_.clear();
        Cleared();
    }
    // Waits until `count` bytes came since the last clear, or `limit` passes.
    std::string WaitFor(std::size_t count,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(mutex_);
                if (received_.size() >= count)
                    return received_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Received();
    }
    // Stops reading, so that the master side can be closed under a quiet peer.
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

protected:
    // Starts the thread; the last line of a subclass's constructor.
    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    // Called under the lock with everything received since the last clear.
    virtual std::vector<Write> Answer(const std::string& received) = 0;
    // Called under the lock when what was received is forgotten.
    virtual void Cleared() {}
    // How many bytes came since the last clear; the caller holds the lock.
    std::size_t ReceivedCountLocked() const { return received_.size(); }

    std::mutex mutex_;

private:
    void Run() {
        while (!stop_) {
            pollfd p{pty_.MasterFd(), POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN))
                continue;
            char buf[4096];
            const ssize_t n = ::read(pty_.MasterFd(), buf, sizeof buf);
            if (n <= 0)
                continue;
            std::vector<Write> play;
            {
                std::lock_guard lock(mutex_);
                received_.append(buf, static_cast<std::size_t>(n));
                play = Answer(received_);
            }
            for (const Write& w : play) {
                std::this_thread::sleep_for(w.delay);
                pty_.Write(w.bytes);
            }
        }
    }

    Pty& pty_;
    std::string received_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
