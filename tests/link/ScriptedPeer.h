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

// The keyboard's side of a pseudo-terminal, on a thread of its own: it records every byte
// the console sends and, once armed, answers a given frame with a script of timed writes.
class ScriptedPeer {
public:
    struct Step {
        std::chrono::milliseconds delay; // after the trigger came in (or the step before)
        std::string bytes;
    };

    explicit ScriptedPeer(Pty& pty) : pty_(pty), thread_([this] { Run(); }) {}
    ~ScriptedPeer() { Stop(); }

    // The next time `trigger` comes in, play `steps`.
    void AnswerOnce(std::string trigger, std::vector<Step> steps) {
        std::lock_guard lock(mutex_);
        trigger_ = std::move(trigger);
        steps_ = std::move(steps);
        armedAt_ = received_.size();
    }

    std::string Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

    // Stops reading, so that the master side can be closed under a quiet peer.
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    void Run() {
        while (!stop_) {
            pollfd p{pty_.MasterFd(), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
                continue;
            char buf[4096];
            const ssize_t n = ::read(pty_.MasterFd(), buf, sizeof buf);
            if (n <= 0)
                continue;
            std::vector<Step> play;
            {
                std::lock_guard lock(mutex_);
                received_.append(buf, static_cast<std::size_t>(n));
                if (!trigger_.empty() && received_.find(trigger_, armedAt_) != std::string::npos) {
                    play.swap(steps_);
                    trigger_.clear();
                }
            }
            for (const Step& step : play) {
                std::this_thread::sleep_for(step.delay);
                pty_.Write(step.bytes);
            }
        }
    }

    Pty& pty_;
    std::mutex mutex_;
    std::string received_;
    std::string trigger_;
    std::vector<Step> steps_;
    std::size_t armedAt_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
