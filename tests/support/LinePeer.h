#pragma once

#include "Pty.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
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
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, limit, [&] { return received_.size() >= count; });
        return received_;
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
            std::string got;
            if (!pty_.WaitRead(got, std::chrono::milliseconds(5)))
                continue;
            std::vector<Write> play;
            {
                std::lock_guard lock(mutex_);
                received_ += got;
                arrived_.notify_all();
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
    std::condition_variable arrived_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
