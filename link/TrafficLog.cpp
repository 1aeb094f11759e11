#include "TrafficLog.h"

#include <kxr/RichEdit.h>

using namespace kxr;

void TrafficLog::Log(std::string text, TColor colour) {
    if (!rtf_.Visible())
        return;
    // The steps below are one change on screen. Drawn step by step, every one of them would
    // scroll the whole picture of the view; it is drawn once when they are done.
    rtf_.Lines().BeginUpdate();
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
    rtf_.Lines().EndUpdate();
}
