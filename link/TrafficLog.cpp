#include "TrafficLog.h"

#include "RichEdit.h"

void TrafficLog::Log(std::string text, TColor colour) {
    if (!rtf_.Visible())
        return;
    // Displayed rows are counted, so one long wrapped entry may be trimmed a row at a time.
    while (rtf_.Lines().Count() > MaxLines)
        rtf_.Lines().Delete(0);
    rtf_.SetSelStart(1000000);
    rtf_.SetSelLength(0);
    rtf_.SelAttributes().SetColor(colour);
    if (colour == clBlue)
        text += "\r\n";
    rtf_.SetSelText(text);
    rtf_.Perform(TRichEdit::EM_SCROLLCARET, 0, 0);
}
