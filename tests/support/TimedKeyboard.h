#pragma once

#include "FrameScanner.h"
#include "LinePeer.h"

#include <map>
#include <string>
#include <vector>

// A keyboard on a pseudo-terminal that answers each whole frame it knows with its own script
// of timed writes (late, in pieces, in another form), every time the frame comes.
class TimedKeyboard : public LinePeer {
public:
    using Script = std::vector<Write>;
    using Answers = std::map<std::string, Script>;

    TimedKeyboard(Pty& pty, Answers answers) : LinePeer(pty), answers_(std::move(answers)) {
        Start();
    }
    ~TimedKeyboard() override { Stop(); }

    // A script of one write, at once.
    static Script Now(std::string bytes) { return {{std::chrono::milliseconds(0), bytes}}; }
    // The emulator's keyboard: [Ready] and its identity, each at once.
    static Answers Identity() {
        return {{"[Status?]", Now("[Ready]")},
                {"[Model?]", Now("[Model=KXR38]")},
                {"[Firmware?]", Now("[Firmware=1.00]")},
                {"[Date?]", Now("[Date=2026-01-15]")},
                {"[SerialNo?]", Now("[SerialNo=SIM00001]")}};
    }

protected:
    std::vector<Write> Answer(const std::string& received) override {
        std::vector<Write> play;
        frames_.Scan(received, [&](const std::string& frame) {
            const auto it = answers_.find(frame);
            if (it != answers_.end())
                play.insert(play.end(), it->second.begin(), it->second.end());
        });
        return play;
    }
    void Cleared() override { frames_.Reset(); }

private:
    const Answers answers_;
    FrameScanner frames_;
};
