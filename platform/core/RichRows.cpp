/*
 * Works out line counts, text positions and scroll bars from what it is given, and nests the holds
 * on a view's drawing.
 */
#include "RichRows.h"

#include <kxr/RichEditLines.h>

namespace kxr {

void TRichEditLines::BeginUpdate() {
    // Only the outermost BeginUpdate holds the drawing; inner ones just raise the count.
    if (updates_++ == 0)
        detail::HoldDrawing(view_);
}

void TRichEditLines::EndUpdate() {
    // An EndUpdate too many is ignored: a count below zero would make the next BeginUpdate miss
    // its hold.
    if (updates_ == 0)
        return;
    if (--updates_ == 0)
        detail::LetDrawingGo(view_);
}

} // namespace kxr

namespace kxr::detail {

int CountedLines(const LaidOutRows& rows) {
    // Three rows with an empty last one count as 2.
    if (rows.count > 0 && rows.length(rows.count - 1) == 0)
        return rows.count - 1;
    return rows.count;
}

int EndOfFirstLines(const LaidOutRows& rows, int count) {
    if (count <= 0 || rows.count <= 0)
        return 0;
    // Rows count from 0, so row `count` is the first one that stays.
    if (count < rows.count)
        return rows.start(count);
    const int last = rows.count - 1;
    // A last row that starts at 10 and is 4 long gives 14.
    return rows.start(last) + rows.length(last);
}

ScrollBarsAsked ScrollBarsOf(TScrollStyle style) {
    return {style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth,
            style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth};
}

} // namespace kxr::detail
