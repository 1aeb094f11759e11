#pragma once

#include <cstddef>
#include <string>

// The whole frames ("[...]") in a growing record of what a line brought, each once, as it
// completes: a frame split over two reads comes out when its second part is there.
class FrameScanner {
public:
    // Calls `each` with every frame completed since the last call.
    template <typename Each> void Scan(const std::string& received, Each each) {
        for (;;) {
            const auto open = received.find('[', scanned_);
            if (open == std::string::npos)
                return;
            const auto close = received.find(']', open);
            if (close == std::string::npos)
                return;
            each(received.substr(open, close - open + 1));
            scanned_ = close + 1;
        }
    }
    // The record starts again from nothing.
    void Reset() { scanned_ = 0; }

private:
    std::size_t scanned_ = 0;
};
