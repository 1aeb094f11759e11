#pragma once

#include "Pty.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

// The keyboard's side of a pseudo-terminal, on a thread of its own: it records every byte the
// console sends and answers each whole frame that it knows, every time it comes.
class KeyboardPeer {
public:
    using Answers = std::map<std::string, std::string>;

    KeyboardPeer(Pty& pty, Answers answers)
        : pty_(pty), answers_(std::move(answers)), thread_([this] { Run(); }) {}
    ~KeyboardPeer() { Stop(); }
    KeyboardPeer(const KeyboardPeer&) = delete;
    KeyboardPeer& operator=(const KeyboardPeer&) = delete;

    std::string Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Forgets what came so far.
    void ClearReceived() {
        std::lock_guard lock(mutex_);
        received_.clear();
        scanned_ = 0;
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

    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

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
            std::string replies;
            {
                std::lock_guard lock(mutex_);
                received_.append(buf, static_cast<std::size_t>(n));
                // Whole frames only: a frame split over two reads is answered once complete.
                for (;;) {
                    const auto open = received_.find('[', scanned_);
                    if (open == std::string::npos)
                        break;
                    const auto close = received_.find(']', open);
                    if (close == std::string::npos)
                        break;
                    const auto it = answers_.find(received_.substr(open, close - open + 1));
                    if (it != answers_.end())
                        replies += it->second;
                    scanned_ = close + 1;
                }
            }
            if (!replies.empty())
                pty_.Write(replies);
        }
    }

    Pty& pty_;
    const Answers answers_;
    std::mutex mutex_;
    std::string received_;
    std::size_t scanned_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
