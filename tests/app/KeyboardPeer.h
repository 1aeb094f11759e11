#pragma once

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
        for (;;) {
            const auto open = received.find('[', scanned_);
            if (open == std::string::npos)
                break;
            const auto close = received.find(']', open);
            if (close == std::string::npos)
                break;
            const auto it = answers_.find(received.substr(open, close - open + 1));
            if (it != answers_.end())
                replies += it->second;
            scanned_ = close + 1;
        }
        if (replies.empty())
            return {};
        return {{std::chrono::milliseconds(0), replies}};
    }
    void Cleared() override { scanned_ = 0; }

private:
    const Answers answers_;
    std::size_t scanned_ = 0;
};
