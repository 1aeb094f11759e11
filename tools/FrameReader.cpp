/*
 * Walks the stream one character at a time; the state stays in members between calls, so a command
 * may span several of them.
 */
#include "FrameReader.h"

std::vector<std::string> FrameReader::Feed(std::string_view bytes) {
    std::vector<std::string> frames;
    for (char c : bytes) {
        if (c == '[') {
            if (inFrame_)
                skipped_ += 1 + body_.size(); // the earlier "[" and what followed it
            inFrame_ = true;
            overlong_ = false;
            body_.clear();
        } else if (!inFrame_) {
            ++skipped_;
        } else if (c == ']') {
            if (overlong_)
                skipped_ += 2 + body_.size();
            else
                frames.push_back(std::move(body_));
            // A moved-from string has no guaranteed content, so it is emptied explicitly.
            body_.clear();
            inFrame_ = false;
            overlong_ = false;
        } else if (overlong_ || body_.size() >= kMaxBody) {
            // Count the dropped bytes but stop storing them; the "]" ends the noise.
            if (!overlong_) {
                // The 4096 stored bytes are counted here in one go, the one that did not fit and
                // its followers singly below.
                skipped_ += body_.size();
                body_.clear();
                overlong_ = true;
            }
            ++skipped_;
        } else {
            body_.push_back(c);
        }
    }
    return frames;
}
