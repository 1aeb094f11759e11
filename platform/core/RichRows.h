#pragma once

// The rules of a rich view's lines and scroll bars that hold on every backend; the rows
// themselves are laid out by the backend.
#include <kxr/Controls.h>

#include <functional>

namespace kxr {
class TRichEdit;
}

namespace kxr::detail {

// A rich view's rows as its backend laid them out: how many there are (the empty row that
// follows a final line break, or stands in an empty view, included), and where each starts in
// the text and how long it is without its line break.
struct LaidOutRows {
    int count = 0;
    std::function<int(int row)> start;
    std::function<int(int row)> length;
};

// The displayed lines the view's Lines counts: an empty last row does not count.
int CountedLines(const LaidOutRows& rows);

// Where the text of the first `count` lines ends, each with the line break or wrap point behind
// it: the start of the next row, or the end of the text when no row is left. Rows are filled
// from the start of their paragraph, so removing whole top rows leaves the other rows as they
// were. 0 when no line goes.
int EndOfFirstLines(const LaidOutRows& rows, int count);

// The backend's hold of a view's drawing (TRichEditLines::BeginUpdate keeps the count): while
// held, changes are not drawn, and the view reads and changes as it would unheld; letting go
// draws the outcome once.
void HoldDrawing(TRichEdit& view);
void LetDrawingGo(TRichEdit& view);

struct ScrollBarsAsked {
    bool vertical = false;
    bool horizontal = false;
};
ScrollBarsAsked ScrollBarsOf(TScrollStyle style);

} // namespace kxr::detail
