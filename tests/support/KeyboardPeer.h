#pragma once

#include "TimedKeyboard.h"

#include <map>
#include <string>

// A keyboard that answers each whole frame it knows at once, every time it comes.
class KeyboardPeer : public TimedKeyboard {
public:
    using Answers = std::map<std::string, std::string>;

    KeyboardPeer(Pty& pty, const Answers& answers) : TimedKeyboard(pty, AtOnce(answers)) {}

private:
    static TimedKeyboard::Answers AtOnce(const Answers& answers) {
        TimedKeyboard::Answers scripts;
        for (const auto& [frame, reply] : answers)
            scripts.emplace(frame, Now(reply));
        return scripts;
    }
};
