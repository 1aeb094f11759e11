/*
 * Presents a QTextEdit as numbered display lines, character positions and window messages.
 * LineSpan and LineFromChar map between line numbers and document positions, and Lines() builds
 * its deletions and reads on the former. Both depend on finished layout, so code that counts rows
 * calls EnsureLayout first. Text enters through SetSelText, which converts bytes to Unicode, marks
 * control characters and inserts at the selection in the current format. Mouse presses go to the
 * base class and then to OnMouseDown, whose coordinates can be passed back through Perform to find
 * a character.
 */
#include "RichEdit.h"

#include "CodePage.h"
#include "ControlMarkers.h"
#include "HandlerGuard.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace {
int LineCountOf(const QTextBlock& block) {
    const QTextLayout* layout = block.layout();
    // A block always shows as at least one row, even an empty one.
    return layout ? std::max(1, layout->lineCount()) : 1;
}
} // namespace

// --- TRichEditLines ---------------------------------------------------------------------

int TRichEditLines::Count() const {
    // Row counts exist only for paragraphs already laid out, so layout is finished before
    // counting.
    view_.EnsureLayout();
    const QTextDocument* doc = view_.document();
    int count = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        count += LineCountOf(block);
    // The row that follows a final line break is empty and does not count.
    if (doc->lastBlock().length() <= 1)
        --count;
    // The text "a\nb\n" has three blocks and gives 3 - 1 = 2; an empty document has one empty
    // block and gives 0.
    return count;
}

void TRichEditLines::Delete(int index) {
    int start = 0;
    int length = 0;
    if (!view_.LineSpan(index, start, length))
        return;
    int nextStart = 0;
    int nextLength = 0;
    const int end = view_.LineSpan(index + 1, nextStart, nextLength) ? nextStart : start + length;
    QTextCursor cursor(view_.document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TRichEditLines::DeleteFirst(int count) {
    if (count <= 0)
        return;
    // Line `count` is the first one to stay, so its start ends the cut. When exactly `count` lines
    // exist, the cut ends with the text of the last one.
    int start = 0;
    int length = 0;
    int end = 0;
    if (view_.LineSpan(count, start, length))
        end = start;
    else if (view_.LineSpan(count - 1, start, length))
        end = start + length;
    else
        return;
    QTextCursor cursor(view_.document());
    cursor.setPosition(0);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

std::string TRichEditLines::operator[](int index) const {
    int start = 0;
    int length = 0;
    // A missing line and an empty line both read as an empty string; Count tells them apart.
    if (!view_.LineSpan(index, start, length))
        return {};
    const QTextBlock block = view_.document()->findBlock(start);
    // LineSpan gives document positions, while the block's text starts at 0, so the block's own
    // position is subtracted.
    const QString text = block.text().mid(start - block.position(), length);
    return UnicodeToAnsi(text.toStdU16String());
}

// --- TTextAttributes --------------------------------------------------------------------

TColor TTextAttributes::Color() const {
    // Red sits in the lowest byte: red 0x12, green 0x34 and blue 0x56 give 0x563412.
    const QColor c = view_.currentCharFormat().foreground().color();
    return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) |
           (static_cast<TColor>(c.blue()) << 16);
}

void TTextAttributes::SetColor(TColor colour) {
    // The format holds nothing but the colour, so merging leaves other attributes alone. With an
    // empty selection it becomes the format of the text inserted next.
    QTextCharFormat format;
    format.setForeground(ToQColor(colour));
    view_.mergeCurrentCharFormat(format);
}

// --- TRichEdit --------------------------------------------------------------------------

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
    // Nothing the program puts in can be undone; an undo stack would only grow.
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    // A word longer than a row is broken inside the word instead of running past the edge.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TRichEdit::EnsureLayout() const {
    // documentSize() finishes any layout the document still owes.
    document()->documentLayout()->documentSize();
}

// `first` is the number of the current paragraph's top row. With paragraphs of 3 and 2 rows, index
// 4 skips the first paragraph, leaving first = 3, and takes row 4 - 3 = 1 of the second. When the
// result is false, start and length are left untouched.
bool TRichEdit::LineSpan(int index, int& start, int& length) const {
    if (index < 0)
        return false;
    EnsureLayout();
    int first = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const int rows = LineCountOf(block);
        if (index < first + rows) {
            const QTextLayout* layout = block.layout();
            // LineCountOf counts a paragraph without rows as one line, so it gets a span too;
            // block.length() includes the paragraph separator, hence the - 1.
            if (!layout || layout->lineCount() == 0) {
                start = block.position();
                length = block.length() - 1;
            } else {
                const QTextLine line = layout->lineAt(index - first);
                start = block.position() + line.textStart();
                length = line.textLength();
            }
            return true;
        }
        first += rows;
    }
    return false;
}

int TRichEdit::SelStart() const {
    return textCursor().selectionStart();
}

void TRichEdit::SetSelStart(int position) {
    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less; in an empty document that is 0.
    const int end = document()->characterCount() - 1;
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, end));
    // textCursor() hands out a copy, so the view's selection changes only here.
    setTextCursor(cursor);
}

int TRichEdit::SelLength() const {
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TRichEdit::SetSelLength(int length) {
    const int end = document()->characterCount() - 1;
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    // Moving to the start first puts the anchor there, whichever way the old selection ran. In a
    // text of 10 characters, start 7 and length 5 are cut to end 10, selecting 3; a negative
    // length selects nothing.
    cursor.setPosition(start);
    cursor.setPosition(std::clamp(start + std::max(length, 0), 0, end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TRichEdit::SetSelText(const std::string& bytes) {
    const std::u16string shown = MarkControlCharacters(AnsiToUnicode(bytes));
    // insertText takes the characters as they are: no markup is ever interpreted.
    QTextCursor cursor = textCursor();
    // The format is passed explicitly so that a colour set just before through SelAttributes
    // applies to this text.
    cursor.insertText(QString::fromStdU16String(shown), currentCharFormat());
    setTextCursor(cursor);
}

std::intptr_t TRichEdit::Perform(unsigned message, std::uintptr_t, std::intptr_t lParam) {
    switch (message) {
    case EM_SCROLLCARET:
        ensureCursorVisible();
        return 0;
    case EM_CHARFROMPOS: {
        // lParam carries an address as an integer and must point to two adjacent 32-bit values;
        // null gives -1.
        const auto* point = reinterpret_cast<const std::int32_t*>(lParam);
        return point ? CharFromPos(point[0], point[1]) : -1;
    }
    case EM_EXLINEFROMCHAR:
        return LineFromChar(static_cast<int>(lParam));
    default:
        return 0;
    }
}

int TRichEdit::CharFromPos(int x, int y) const {
    EnsureLayout();
    // The point arrives in viewport coordinates, so the scroll offsets turn it into a document
    // point: y = 10 scrolled down by 200 is looked up at 210.
    const QPointF point(x + horizontalScrollBar()->value(), y + verticalScrollBar()->value());
    const QTextDocument* doc = document();
    // The row that holds y, or the nearest one above or below the text.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const int rows = layout ? layout->lineCount() : 0;
        const bool lastBlock = !block.next().isValid();
        if (rows == 0) {
            if (lastBlock)
                return block.position();
            continue;
        }
        const QPointF origin = layout->position();
        for (int i = 0; i < rows; ++i) {
            const QTextLine line = layout->lineAt(i);
            const bool lastRow = lastBlock && i == rows - 1;
            // Only the bottom edge is tested, so a point above the text stops at the first row,
            // and the very last row takes whatever lies below.
            if (point.y() >= origin.y() + line.y() + line.height() && !lastRow)
                continue;
            const int lo = line.textStart();
            // The last row of a paragraph ends on its line break, which is a character
            // of its own on that row; a wrapped row ends on its last character.
            const int hi =
                (i == rows - 1) ? lo + line.textLength() : lo + std::max(line.textLength() - 1, 0);
            const int at = line.xToCursor(point.x() - origin.x(), QTextLine::CursorOnCharacter);
            // For a row starting at 10 with 10 characters, the result is at most 19 if the row
            // wraps, or 20, the line break, if it ends the paragraph.
            return block.position() + std::clamp(at, lo, hi);
        }
    }
    return 0;
}

int TRichEdit::LineFromChar(int index) const {
    EnsureLayout();
    const QTextDocument* doc = document();
    index = std::clamp(index, 0, std::max(doc->characterCount() - 1, 0));
    const QTextBlock target = doc->findBlock(index);
    int first = 0;
    for (QTextBlock block = doc->begin(); block.isValid() && block != target; block = block.next())
        first += LineCountOf(block);
    const QTextLayout* layout = target.layout();
    if (!layout || layout->lineCount() == 0)
        return first;
    // The layout counts characters from the start of its paragraph; its row number is then added
    // to the rows of the paragraphs above.
    const QTextLine line = layout->lineForTextPosition(index - target.position());
    return first + (line.isValid() ? line.lineNumber() : layout->lineCount() - 1);
}

void TRichEdit::Refresh() {
    viewport()->repaint();
}

void TRichEdit::Clear() {
    clear();
}

void TRichEdit::SetWordWrap(bool wrap) {
    // Switching the mode can change how many rows a paragraph takes, so line numbers obtained
    // earlier may no longer fit.
    setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TRichEdit::SetScrollBars(TScrollStyle style) {
    const bool vertical = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    const bool horizontal = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    // Switching a bar off only hides it; its value still holds the scroll offset that CharFromPos
    // reads.
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TRichEdit::SetCursorShape(TCursor cursor) {
    if (cursor == TCursor::crHandPoint)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void TRichEdit::mousePressEvent(QMouseEvent* event) {
    // The base class goes first, so the handler finds the caret already moved by this press.
    QTextEdit::mousePressEvent(event);
    FireMouseDown(event, false);
}

void TRichEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press too.
    QTextEdit::mouseDoubleClickEvent(event);
    FireMouseDown(event, true);
}

void TRichEdit::FireMouseDown(QMouseEvent* event, bool doubleClick) {
    if (!OnMouseDown)
        return;
    TMouseButton button = TMouseButton::mbLeft;
    if (event->button() == Qt::RightButton)
        button = TMouseButton::mbRight;
    else if (event->button() == Qt::MiddleButton)
        button = TMouseButton::mbMiddle;
    TShiftState shift = 0;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ShiftModifier)
        shift |= ssShift;
    if (mods & Qt::AltModifier)
        shift |= ssAlt;
    if (mods & Qt::ControlModifier)
        shift |= ssCtrl;
    // buttons() includes the button just pressed, so a double click with the left button and Ctrl
    // held gives ssCtrl, ssLeft and ssDouble together.
    if (event->buttons() & Qt::LeftButton)
        shift |= ssLeft;
    if (event->buttons() & Qt::RightButton)
        shift |= ssRight;
    if (event->buttons() & Qt::MiddleButton)
        shift |= ssMiddle;
    if (doubleClick)
        shift |= ssDouble;
    const QPoint at = event->position().toPoint();
    Guarded([&] { OnMouseDown(this, button, shift, at.x(), at.y()); });
}
