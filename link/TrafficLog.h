#pragma once

#include <kxr/Graphics.h>
#include <kxr/Timer.h>

#include <string>

namespace kxr {
class TRichEdit;
}

// The colour-coded log of the serial traffic on the screen, in a rich-text view: commands in red,
// received blocks in blue with a line break, at most 32 displayed lines before each new entry.
// While the view is hidden entries are dropped. (The session's whole traffic is kept apart, by
// TrafficRecord.)
//
// Every entry is in the view as soon as Log returns; the picture follows at most once a frame.
// After a drawing asked by Redraw, the view is held for FrameMs: what comes meanwhile (a
// keyboard that floods the line) goes in undrawn and is drawn once, at the end of the frame.
class TrafficLog {
public:
    static constexpr int MaxLines = 32;
    // Thirty pictures a second: a flood scrolls smoothly, and drawing, the dearest part of
    // logging a flood, costs half what sixty would.
    static constexpr int FrameMs = 33;

    explicit TrafficLog(kxr::TRichEdit& rtf);

    void Log(std::string text, kxr::TColor colour);
    // Draws the view at once, unless it was drawn less than a frame ago: then at the end of
    // that frame.
    void Redraw();

private:
    void Draw();
    void FrameOver();

    kxr::TRichEdit& rtf_;
    // Runs while a frame lasts after a drawing.
    kxr::TTimer frame_{nullptr};
    // The view takes entries without drawing them (between BeginUpdate and EndUpdate).
    bool held_ = false;
    // Something came during the frame: it is drawn when the frame is over.
    bool owed_ = false;
};
