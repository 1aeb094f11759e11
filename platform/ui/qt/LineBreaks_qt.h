#pragma once

// Where a row of the rich edit may end (RichView_qt.h).
#include <QStringView>
#include <vector>

namespace kxr::qt {

// Marks in `mayBreak` (one entry per position of `text`, and one past its end) each position
// before which a row may begin: after blanks, unless an opening bracket stands before them;
// after a closing bracket (a frame's "]", a control marker's "⟩"). Never before a blank, a
// closing bracket or the punctuation that ends a word (. , : ; ! ?), so that none of them
// starts a row; never inside a word, a number or a frame. A paragraph's row ends at the last
// such place that fits, or, where there is none, at the last character that fits.
void FindLineBreaks(QStringView text, std::vector<char>& mayBreak);

} // namespace kxr::qt
