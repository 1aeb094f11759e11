#pragma once

// The rich edit control on Qt: a read-only text view with colour runs that lays out only what
// it is asked about. Qt's own text views keep a document that lays out every paragraph as it
// comes in, shaping each character; the traffic log takes in a keyboard's flood of a few
// megabytes a second and shows 33 rows of it, so this view keeps the text itself, breaks it
// into rows with the font's advances (a table per character, no shaping) and draws the rows in
// sight as glyph runs of that same font. What it breaks and what it draws are the same
// numbers, so a row is always what it shows.
//
// Nothing is typed into it: the program's rich edits are all read-only (the keys that copy,
// select all and scroll work).
//
// The text is characters with line breaks ('\n'); positions count a line break as one
// character, as the rich edit control does. Rows are displayed lines: a paragraph wider than
// the view wraps at the last place where a line may break (after a blank, between a closing
// and an opening bracket...) or, where none is, at the last character that fits. Every
// paragraph has at least one row; the empty paragraph after a final line break is a row too.
//
// Private to the Qt backend and its test driver.
#include <QAbstractScrollArea>
#include <QColor>
#include <QRawFont>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

namespace kxr::qt {

class RichView : public QAbstractScrollArea {
public:
    struct Row {
        int start = 0;      // position of its first character
        int length = 0;     // characters, its line break not counted
        bool brk = false;   // a line break ends it (else a wrap, or the end of the text)
    };

    explicit RichView(QWidget* parent);

    // --- the text and its colours
    int Length() const { return static_cast<int>(text_.size()); }
    const QString& Text() const { return text_; }
    // Replaces [from, to) with `text`, whose line breaks (CR LF, CR, LF) become '\n', in
    // `colour` (invalid: the view's text colour). The selection is left as the caller sets it.
    void Replace(int from, int to, const QString& text, const QColor& colour);
    // The colour character `index` is drawn in.
    QColor ColourAt(int index) const;
    // The colour of text put in next: the insertion point's.
    QColor InsertionColour() const { return insertionColour_; }
    void SetInsertionColour(const QColor& colour) { insertionColour_ = colour; }

    // --- rows
    const std::vector<Row>& Rows() const { return rows_; }
    // The row that holds position `index` (a position at a wrap belongs to the row it starts).
    int RowOf(int index) const;
    // The character nearest to `point` (viewport coordinates): the one whose cell holds it,
    // on the nearest row; beyond the end of a row, its line break (or last character, when it
    // wraps).
    int CharacterAt(QPoint point) const;
    // The cell of character `column` of row `row`, in viewport coordinates.
    QRectF CellOf(int row, int column) const;
    int RowHeight() const { return rowHeight_; }
    // The scroll bars' range for the text as it is (they follow the text when drawn).
    void UpdateScrollRange();
    // The height of all rows with the margins, as the view would scroll through it.
    int ContentHeight() const;

    // --- selection: anchor and caret
    int Anchor() const { return anchor_; }
    int Caret() const { return caret_; }
    void Select(int anchor, int caret);
    QString SelectedText() const;

    // --- what the rich edit control's settings change
    void SetWrap(bool wrap);
    // Scrolls the least that brings the caret's row into view.
    void ScrollToCaret();

    // A menu of Copy and Select All on a right click, with the program's entries below them.
    bool copyMenu = false;
    std::vector<std::pair<QString, std::function<void()>>> menuItems;
    // Every press of a mouse button, after the view has taken it (caret, selection, focus).
    std::function<void(QMouseEvent*, bool doubleClick)> onPress;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A character's glyph in the view's font and how far it moves the pen; `drawn` is false for
    // one the font lacks, which is measured and drawn through Qt's font fallback instead.
    struct Glyph {
        quint32 index = 0;
        qreal advance = 0;
        bool drawn = false;
        bool known = false;
    };
    const Glyph& GlyphOf(char16_t c) const;
    // How far character `c` moves the pen from `x` (a tab goes to the next tab stop).
    qreal Advance(char16_t c, qreal x) const;
    qreal WrapWidth() const;

    // The rows of the paragraph [start, end), `end` its line break or the end of the text.
    void BreakParagraph(int start, int end, std::vector<Row>& rows) const;
    // Breaks the paragraphs from the one that holds `from` to the one that holds `to` again,
    // where the rows from `firstRow` on stood; what follows moves by `shift`.
    void Rebreak(int from, int to, int shift);
    void RebreakAll();
    void FontChanged();
    QPointF Origin() const; // where the text's (0, 0) is in the viewport

    QString text_;
    // Colour runs: each from its start to the next run's; invalid is the view's text colour.
    std::vector<std::pair<int, QColor>> colours_ = {{0, QColor()}};
    QColor insertionColour_;
    std::vector<Row> rows_ = {Row{}};
    int anchor_ = 0;
    int caret_ = 0;
    bool wrap_ = true;
    bool dragging_ = false;
    // The text changed since the scroll bars' range was set.
    bool rangeStale_ = false;

    QRawFont raw_;
    int rowHeight_ = 1;
    qreal ascent_ = 0;
    // The characters up to U+2FFF (the code page's and the control markers' among them) by
    // their number, the rest in a map; the table grows past Latin-1 at the first such one.
    static constexpr std::size_t kGlyphTable = 0x3000;
    mutable std::vector<Glyph> glyphs_;
    mutable std::unordered_map<char16_t, Glyph> others_;
};

} // namespace kxr::qt
