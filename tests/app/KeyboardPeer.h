#pragma once

#include "FrameScanner.h"
#include "LinePeer.h"

#include <map>
#include <string>

// A keyboard that answers each whole frame it knows, every time it comes.
class KeyboardPeer : public LinePeer {
public:
    using Answers = std::map<std::string, std::string>;

    KeyboardPeer(Pty& pty, Answers answers) : LinePeer(pty), answers_(std::move(answers)) {
        Start();
    }
    ~KeyboardPeer() override { Stop(); }

protected:
    std::vector<Write> Answer(const std::string& received) override {
        // Whole frames only: a frame split over two reads is answered once complete.
        std::string replies;
        frames_.Scan(received, [&](const std::string& frame) {
            const auto it = answers_.find(frame);
            if (it != answers_.end())
                replies += it->second;
        });
        if (replies.empty())
            return {};
        return {{std::chrono::milliseconds(0), replies}};
    }
    void Cleared() override { frames_.Reset(); }

private:
    const Answers answers_;
    FrameScanner frames_;
};
