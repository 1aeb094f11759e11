#pragma once

#include "LinePeer.h"

#include <string>
#include <vector>

// A keyboard that, once armed, answers a given frame with a script of timed writes.
class ScriptedPeer : public LinePeer {
public:
    explicit ScriptedPeer(Pty& pty) : LinePeer(pty) { Start(); }
    ~ScriptedPeer() override { Stop(); }

    // The next time `trigger` comes in, play `steps`.
    void AnswerOnce(std::string trigger, std::vector<Write> steps) {
        std::lock_guard lock(mutex_);
        trigger_ = std::move(trigger);
        steps_ = std::move(steps);
        armedAt_ = ReceivedCountLocked();
    }

protected:
    std::vector<Write> Answer(const std::string& received) override {
        std::vector<Write> play;
        if (!trigger_.empty() && received.find(trigger_, armedAt_) != std::string::npos) {
            play.swap(steps_);
            trigger_.clear();
        }
        return play;
    }
    void Cleared() override { armedAt_ = 0; }

private:
    std::string trigger_;
    std::vector<Write> steps_;
    std::size_t armedAt_ = 0;
};
