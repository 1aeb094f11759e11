#pragma once

#include <kxr/Graphics.h>

#include <string>

namespace kxr {
class TRichEdit;
}

// The colour-coded record of the serial traffic, kept in a rich-text view and nowhere else:
// commands in red, received blocks in blue with a line break, at most 32 displayed lines before
// each new entry. While the view is hidden entries are dropped.
class TrafficLog {
public:
    static constexpr int MaxLines = 32;

    explicit TrafficLog(kxr::TRichEdit& rtf) : rtf_(rtf) {}

    void Log(std::string text, kxr::TColor colour);

    kxr::TRichEdit& View() { return rtf_; }

private:
    kxr::TRichEdit& rtf_;
};
