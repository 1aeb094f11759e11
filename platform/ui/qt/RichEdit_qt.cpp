#include "NativeControl_qt.h"

#include <kxr/ControlMarkers.h>
#include <kxr/ErrorBox.h>
#include <kxr/RichEdit.h>
#include <kxr/WinControl.h>

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <utility>
#include <vector>

namespace kxr {

namespace {

int RowsOf(const QTextBlock& block) {
    const QTextLayout* layout = block.layout();
    // A block always shows as at least one row, even an empty one.
    return layout ? std::max(1, layout->lineCount()) : 1;
}

// The rich edit control as a text edit: rows as high as the font's characters and the control's
// narrow margins, the displayed rows counted and addressed as lines, and every press of a mouse
// button reported.
class QtRichEdit : public QTextEdit {
public:
    QtRichEdit(QWidget* parent, TRichEdit& owner) : QTextEdit(parent), owner_(owner) {
        // Nothing the program puts in can be undone; an undo stack would only grow.
        setUndoRedoEnabled(false);
        setAcceptRichText(false);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The control has no menu of its own: a menu would take the press that follows it.
        setContextMenuPolicy(Qt::NoContextMenu);
        // A cleared view starts again from a plain paragraph and frame; new paragraphs take
        // the rows of the one they follow.
        connect(document(), &QTextDocument::contentsChanged, this, [this] { KeepRows(); });
        KeepRows();
    }

    // Makes sure every paragraph is laid out at the current width.
    void EnsureLayout() const { document()->documentLayout()->documentSize(); }

    // Displayed line `index` as (document position of its first character, length).
    bool LineSpan(int index, int& start, int& length) const {
        if (index < 0)
            return false;
        EnsureLayout();
        int first = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const int rows = RowsOf(block);
            if (index < first + rows) {
                const QTextLayout* layout = block.layout();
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

    int LineCount() const {
        EnsureLayout();
        const QTextDocument* doc = document();
        int count = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            count += RowsOf(block);
        // The row that follows a final line break is empty and does not count.
        if (doc->lastBlock().length() <= 1)
            --count;
        return count;
    }

    void RemoveRange(int from, int to) {
        // In an edit block the cursor does not work out where on its row each position stands:
        // outside, every move would shape the text of the row's paragraph once more.
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }

    int CharFromPos(int x, int y) const {
        EnsureLayout();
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
                if (point.y() >= origin.y() + line.y() + line.height() && !lastRow)
                    continue;
                const int lo = line.textStart();
                // The last row of a paragraph ends on its line break, which is a character of
                // its own on that row; a wrapped row ends on its last character.
                const int hi = (i == rows - 1) ? lo + line.textLength()
                                               : lo + std::max(line.textLength() - 1, 0);
                const int at = line.xToCursor(point.x() - origin.x(), QTextLine::CursorOnCharacter);
                return block.position() + std::clamp(at, lo, hi);
            }
        }
        return 0;
    }

    int LineFromChar(int index) const {
        EnsureLayout();
        const QTextDocument* doc = document();
        index = std::clamp(index, 0, std::max(doc->characterCount() - 1, 0));
        const QTextBlock target = doc->findBlock(index);
        int first = 0;
        for (QTextBlock block = doc->begin(); block.isValid() && block != target;
             block = block.next())
            first += RowsOf(block);
        const QTextLayout* layout = target.layout();
        if (!layout || layout->lineCount() == 0)
            return first;
        const QTextLine line = layout->lineForTextPosition(index - target.position());
        return first + (line.isValid() ? line.lineNumber() : layout->lineCount() - 1);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QTextEdit::mousePressEvent(event);
        FireMouseDown(event, false);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The second press of a double click is a press too.
        QTextEdit::mouseDoubleClickEvent(event);
        FireMouseDown(event, true);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (menuItems_.empty()) {
            QTextEdit::contextMenuEvent(event);
            return;
        }
        // Qt's own menu (Copy, Select All), the program's entries below it; it opens and closes
        // as Qt's own does.
        QMenu* menu = createStandardContextMenu(event->pos());
        menu->addSeparator();
        for (const auto& item : menuItems_) {
            QAction* action = menu->addAction(item.first);
            connect(action, &QAction::triggered, this,
                    [this, onClick = item.second] { Guarded([&] { onClick(&owner_); }); });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
    void changeEvent(QEvent* event) override {
        QTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            rowHeight_ = 0;
            KeepRows();
        }
    }

private:
    // Rows of the font's character height and the rich edit control's narrow margins: the
    // views show as many rows as the control would at the same height.
    void KeepRows() {
        const int height = font().pixelSize() > 0 ? font().pixelSize() : fontMetrics().height();
        QTextDocument* doc = document();
        const QTextBlockFormat first = doc->firstBlock().blockFormat();
        if (rowHeight_ == height && first.lineHeightType() == QTextBlockFormat::FixedHeight)
            return;
        rowHeight_ = height;
        // Rows first: each change below comes back here, and must find the work done.
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        QTextBlockFormat rows;
        rows.setLineHeight(height, QTextBlockFormat::FixedHeight);
        all.mergeBlockFormat(rows);
        QTextFrameFormat frame = doc->rootFrame()->frameFormat();
        frame.setTopMargin(1);
        frame.setBottomMargin(0);
        frame.setLeftMargin(3);
        frame.setRightMargin(3);
        doc->rootFrame()->setFrameFormat(frame);
    }

    void FireMouseDown(QMouseEvent* event, bool doubleClick) {
        if (!owner_.OnMouseDown)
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
        if (event->buttons() & Qt::LeftButton)
            shift |= ssLeft;
        if (event->buttons() & Qt::RightButton)
            shift |= ssRight;
        if (event->buttons() & Qt::MiddleButton)
            shift |= ssMiddle;
        if (doubleClick)
            shift |= ssDouble;
        const QPoint at = event->position().toPoint();
        Guarded([&] { owner_.OnMouseDown(&owner_, button, shift, at.x(), at.y()); });
    }

    TRichEdit& owner_;
    int rowHeight_ = 0;

public:
    std::vector<std::pair<QString, TNotifyEvent>> menuItems_;
};

struct RichEditNative : detail::NativeControl {
    RichEditNative(QWidget* parent, TRichEdit& owner)
        : NativeControl(new QtRichEdit(parent, owner)) {}
    QWidget* Surface() const override { return widget ? View().viewport() : nullptr; }
    QtRichEdit& View() const { return static_cast<QtRichEdit&>(*widget); }
};

QtRichEdit& ViewOf(const TRichEdit& edit) {
    return static_cast<RichEditNative&>(edit.Native()).View();
}

// Moving the caret and replacing the selection leave the view where it was, as in the rich
// edit control; only scrolling the caret into view (kEmScrollCaret) moves it. (Qt's text edit
// scrolls to its cursor whenever the cursor is set.)
class KeepScroll {
public:
    explicit KeepScroll(QTextEdit& view)
        : view_(view), x_(view.horizontalScrollBar()->value()),
          y_(view.verticalScrollBar()->value()) {}
    ~KeepScroll() {
        view_.horizontalScrollBar()->setValue(x_);
        view_.verticalScrollBar()->setValue(y_);
    }
    KeepScroll(const KeepScroll&) = delete;
    KeepScroll& operator=(const KeepScroll&) = delete;

private:
    QTextEdit& view_;
    int x_;
    int y_;
};

} // namespace

// --- TRichEditLines ---------------------------------------------------------------------

int TRichEditLines::Count() const {
    return ViewOf(view_).LineCount();
}

void TRichEditLines::Delete(int index) {
    QtRichEdit& view = ViewOf(view_);
    int start = 0;
    int length = 0;
    if (!view.LineSpan(index, start, length))
        return;
    int nextStart = 0;
    int nextLength = 0;
    const int end = view.LineSpan(index + 1, nextStart, nextLength) ? nextStart : start + length;
    view.RemoveRange(start, end);
}

void TRichEditLines::DeleteFirst(int count) {
    // Rows are filled greedily from the start of their paragraph, so removing whole top rows
    // leaves the other rows as they were, and one edit lays a long paragraph out once instead
    // of once per row.
    if (count <= 0)
        return;
    QtRichEdit& view = ViewOf(view_);
    int start = 0;
    int length = 0;
    int end = 0;
    if (view.LineSpan(count, start, length))
        end = start;
    else if (view.LineSpan(count - 1, start, length))
        end = start + length;
    else
        return;
    view.RemoveRange(0, end);
}

std::string TRichEditLines::operator[](int index) const {
    const QtRichEdit& view = ViewOf(view_);
    int start = 0;
    int length = 0;
    if (!view.LineSpan(index, start, length))
        return {};
    const QTextBlock block = view.document()->findBlock(start);
    return qt::ToAnsi(block.text().mid(start - block.position(), length));
}

void TRichEditLines::BeginUpdate() {
    // Every step of an edit would otherwise scroll and redraw the whole picture of the view.
    ViewOf(view_).viewport()->setUpdatesEnabled(false);
}

void TRichEditLines::EndUpdate() {
    ViewOf(view_).viewport()->setUpdatesEnabled(true);
}

// --- TTextAttributes --------------------------------------------------------------------

TColor TTextAttributes::Color() const {
    const QColor c = ViewOf(view_).currentCharFormat().foreground().color();
    return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) |
           (static_cast<TColor>(c.blue()) << 16);
}

void TTextAttributes::SetColor(TColor colour) {
    QTextCharFormat format;
    format.setForeground(qt::ToQColor(colour));
    ViewOf(view_).mergeCurrentCharFormat(format);
}

// --- TRichEdit --------------------------------------------------------------------------

TRichEdit::TRichEdit(TWinControl* parent)
    : TControl(parent, std::make_unique<RichEditNative>(qt::ClientOf(parent), *this)) {
    SetTabStop(true);
}

TRichEdit::~TRichEdit() = default;

int TRichEdit::SelStart() const {
    return ViewOf(*this).textCursor().selectionStart();
}

void TRichEdit::SetSelStart(int position) {
    QtRichEdit& view = ViewOf(*this);
    const KeepScroll keep(view);
    const int end = view.document()->characterCount() - 1;
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(std::clamp(position, 0, end));
    view.setTextCursor(cursor);
}

int TRichEdit::SelLength() const {
    const QTextCursor cursor = ViewOf(*this).textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TRichEdit::SetSelLength(int length) {
    QtRichEdit& view = ViewOf(*this);
    const KeepScroll keep(view);
    const int end = view.document()->characterCount() - 1;
    QTextCursor cursor = view.textCursor();
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    cursor.setPosition(std::clamp(start + std::max(length, 0), 0, end), QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

void TRichEdit::SetSelText(const std::string& bytes) {
    QtRichEdit& view = ViewOf(*this);
    const KeepScroll keep(view);
    // insertText takes the characters as they are: no markup is ever interpreted.
    QTextCursor cursor = view.textCursor();
    cursor.beginEditBlock(); // see RemoveRange
    cursor.insertText(qt::Shown(bytes, LineBreaks::Keep), view.currentCharFormat());
    cursor.endEditBlock();
    view.setTextCursor(cursor);
}

void TRichEdit::Clear() {
    ViewOf(*this).clear();
}

std::intptr_t TRichEdit::Perform(unsigned message, std::uintptr_t, std::intptr_t lParam) {
    QtRichEdit& view = ViewOf(*this);
    switch (message) {
    case kEmScrollCaret:
        view.ensureCursorVisible();
        return 0;
    case kEmCharFromPos: {
        const auto* point = reinterpret_cast<const std::int32_t*>(lParam);
        return point ? view.CharFromPos(point[0], point[1]) : -1;
    }
    case kEmExLineFromChar:
        return view.LineFromChar(static_cast<int>(lParam));
    default:
        return 0;
    }
}

void TRichEdit::SetReadOnly(bool readOnly) {
    ViewOf(*this).setReadOnly(readOnly);
}

void TRichEdit::SetWordWrap(bool wrap) {
    ViewOf(*this).setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TRichEdit::SetScrollBars(TScrollStyle style) {
    const bool vertical = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    const bool horizontal = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    QtRichEdit& view = ViewOf(*this);
    view.setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TRichEdit::SetBorderStyle(TBorderStyle style) {
    ViewOf(*this).setFrameShape(style == TBorderStyle::bsNone ? QFrame::NoFrame
                                                              : QFrame::StyledPanel);
}

void TRichEdit::SetCopyMenu(bool on) {
    // Qt's own menu of a read-only text offers Copy and Select All.
    ViewOf(*this).setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

void TRichEdit::AddMenuItem(const std::string& caption, TNotifyEvent onClick) {
    ViewOf(*this).menuItems_.emplace_back(qt::FromAnsi(caption), std::move(onClick));
}

} // namespace kxr
