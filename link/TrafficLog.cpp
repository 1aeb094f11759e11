#include "TrafficLog.h"

#include <kxr/RichEdit.h>

using namespace kxr;

TrafficLog::TrafficLog(TRichEdit& rtf) : rtf_(rtf) {
    frame_.SetInterval(FrameMs);
    frame_.OnTimer = [this](TObject*) { FrameOver(); };
}

void TrafficLog::Log(std::string text, TColor colour) {
    if (!rtf_.Visible())
        return;
    // The steps below are one change on screen. Drawn step by step, every one of them would
    // scroll the whole picture of the view; it is drawn once when they are done, or, within a
    // frame after a drawing, when the frame is over.
    if (!held_) {
        rtf_.Lines().BeginUpdate();
        held_ = true;
    }
    // Displayed rows are counted, so a long wrapped entry loses its top rows only. All the rows
    // over the cap go in one edit: row by row, a block of a few kilobytes would be laid out
    // again for every row it loses.
    const int excess = rtf_.Lines().Count() - MaxLines;
    if (excess > 0)
        rtf_.Lines().DeleteFirst(excess);
    rtf_.SetSelStart(1000000);
    rtf_.SetSelLength(0);
    rtf_.SelAttributes().SetColor(colour);
    if (colour == clBlue)
        text += "\r\n";
    rtf_.SetSelText(text);
    rtf_.Perform(TRichEdit::kEmScrollCaret, 0, 0);
    if (frame_.Enabled()) {
        owed_ = true;
        return;
    }
    rtf_.Lines().EndUpdate();
    held_ = false;
}

void TrafficLog::Redraw() {
    if (frame_.Enabled()) {
        owed_ = true;
        return;
    }
    Draw();
}

void TrafficLog::Draw() {
    if (held_) {
        rtf_.Lines().EndUpdate();
        held_ = false;
    }
    owed_ = false;
    rtf_.Refresh();
    // The timer repeats: a frame that ends with something owed starts the next one.
    frame_.SetEnabled(true);
}

void TrafficLog::FrameOver() {
    if (owed_)
        Draw();
    else
        frame_.SetEnabled(false);
}
