/*
 * Shows coloured text that the user can select and copy but not type into. The text is one string;
 * beside it stand a sorted list of rows and a sorted list of colour runs, both holding positions
 * in that string. Replace changes the text and brings colours, selection and rows into line with
 * it, laying out again just the paragraphs it touched. A new font, wrap setting or wrapped width
 * lays out everything. Painting, hit testing and scrolling read the rows, and the scroll range is
 * brought up to date late, when it is needed.
 */
#include "RichView_qt.h"

#include "LineBreaks_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kxr::qt {

namespace {

// The rich edit control's narrow margins: text starts 3 pixels in from the left and 1 pixel
// down, and wraps 3 pixels short of the right edge.
constexpr int kLeftMargin = 3;
constexpr int kRightMargin = 3;
constexpr int kTopMargin = 1;
// Tab stops every 80 pixels, as Qt's text views have them.
constexpr qreal kTabStop = 80;

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The text with each line break (CR LF, CR alone, LF alone) as one '\n'.
QString OneBreakEach(const QString& text) {
    // Rows are found by looking for '\n' alone, so a line break has to be a single position.
    // "a\r\nb\rc" becomes "a\nb\nc".
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

RichView::RichView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // No menu until the program asks for one: a right press is a press like any other.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Makes the first layout. Even an empty text gets one row, and the clamps to the last row
    // elsewhere rely on that.
    FontChanged();
}

// --- characters and their glyphs --------------------------------------------------------

const RichView::Glyph& RichView::GlyphOf(char16_t c) const {
    // The table begins with 256 entries and grows once, on the first character beyond them and
    // below kGlyphTable. Growing moves the entries, so a reference from an earlier call must not
    // be kept across a call for another character.
    if (c >= glyphs_.size() && c < kGlyphTable)
        glyphs_.resize(kGlyphTable);
    Glyph& g = c < glyphs_.size() ? glyphs_[c] : others_[c];
    if (g.known)
        return g;
    // Set before the font is asked, so a character the font lacks is remembered too, with `drawn`
    // left false.
    g.known = true;
    const QString one(QChar{c});
    const QList<quint32> indexes = raw_.isValid() ? raw_.glyphIndexesForString(one) : QList<quint32>();
    if (indexes.size() == 1 && indexes[0] != 0 && raw_.supportsCharacter(QChar{c})) {
        g.index = indexes[0];
        g.advance = raw_.advancesForGlyphIndexes(indexes).value(0).x();
        g.drawn = true;
    } else {
        // A character the font lacks: Qt's fallback fonts measure and draw it.
        g.advance = QFontMetricsF(font()).horizontalAdvance(one);
    }
    return g;
}

qreal RichView::Advance(char16_t c, qreal x) const {
    // `x` is the distance from the start of the row, without margin or scrolling. At 100 a tab is
    // 60 wide and reaches the stop at 160; at exactly 80 it goes a full 80 on, so a tab is never
    // empty.
    if (c == u'\t')
        return (std::floor(x / kTabStop) + 1) * kTabStop - x;
    return GlyphOf(c).advance;
}

qreal RichView::WrapWidth() const {
    // Without wrapping no row is ever too long. With it, a viewport 200 pixels wide leaves 194 for
    // text, and one narrower than the margins still gives 1.
    if (!wrap_)
        return std::numeric_limits<qreal>::max();
    return std::max<qreal>(1, viewport()->width() - kLeftMargin - kRightMargin);
}

void RichView::FontChanged() {
    // All that is measured from the font is renewed here. The cached glyphs must go before the
    // rows are broken again, or the new rows would be measured with the old advances.
    raw_ = QRawFont::fromFont(font());
    // Rows as high as the font's characters, as the rich edit control has them.
    rowHeight_ = font().pixelSize() > 0 ? font().pixelSize() : fontMetrics().height();
    // The baseline where Qt's text layout puts it in a row of a fixed height: four fifths down.
    ascent_ = rowHeight_ * 4.0 / 5.0 - std::max<qreal>(QFontMetricsF(font()).leading(), 0);
    glyphs_.assign(256, Glyph{});
    others_.clear();
    RebreakAll();
}

// --- rows -------------------------------------------------------------------------------

void RichView::BreakParagraph(int start, int end, std::vector<Row>& rows) const {
    // `end` is the position of the paragraph's '\n', or the text's length for the last paragraph,
    // which has no break after it.
    const bool brk = end < Length();
    const char16_t* text = reinterpret_cast<const char16_t*>(text_.constData());
    const qreal width = WrapWidth();
    // Most paragraphs fit on one row: only those that do not are looked at for places to break.
    qreal x = 0;
    int i = start;
    for (; i < end; ++i) {
        const qreal advance = Advance(text[i], x);
        if (!IsBlank(text[i]) && x + advance > width && i > start)
            break;
        x += advance;
    }
    // An empty paragraph comes here at once and still gets its row, of length 0.
    if (i == end) {
        rows.push_back({start, end - start, brk});
        return;
    }
    // Where a line may break: before each position the line-break rules allow.
    std::vector<char> mayBreak;
    FindLineBreaks(QStringView(text_).mid(start, end - start), mayBreak);
    for (int row = start; row < end;) {
        // Blanks at the end of a row hang past its edge; the first character always fits.
        x = 0;
        int lastBreak = -1;
        int next = end;
        for (i = row; i < end; ++i) {
            // Noted before the width is tested, so the character that does not fit may itself
            // begin the next row.
            if (i > row && mayBreak[static_cast<std::size_t>(i - start)])
                lastBreak = i;
            const qreal advance = Advance(text[i], x);
            if (!IsBlank(text[i]) && x + advance > width && i > row) {
                // With a width of 30 and characters 10 wide, "ab cde" breaks before "c" into "ab "
                // and "cde". "abcdef" has no allowed place and is cut where the width ends, into
                // "abc" and "def". Since the first character is always taken, `next` lies past
                // `row` and the loop ends.
                next = lastBreak > row ? lastBreak : i;
                break;
            }
            x += advance;
        }
        rows.push_back({row, next - row, brk && next == end});
        row = next;
    }
}

// Runs when the text is already new but the rows still hold old positions. Inserting "XY" at 3 in
// "ab\ncd\nef" gives `from` 3, `to` 5 and `shift` 2: the paragraph now spans 3 to 7, the old row
// at 3 is replaced, and the row at 6 moves to 8.
void RichView::Rebreak(int from, int to, int shift) {
    // The paragraphs from the one that holds `from` to the one that holds `to` (new text).
    int first = from;
    while (first > 0 && text_[first - 1] != QLatin1Char('\n'))
        --first;
    int last = static_cast<int>(text_.indexOf(QLatin1Char('\n'), to));
    if (last < 0)
        last = Length();
    // Their rows stood from the row that begins at `first` to the last that begins at or
    // before `last` in the old text; the rows after them move by `shift`.
    const int lastOld = last - shift;
    // The text before `from` has not changed, so a row begins exactly at `first` in the old list
    // as well.
    const auto begin = std::lower_bound(rows_.begin(), rows_.end(), first,
                                        [](const Row& r, int at) { return r.start < at; });
    const auto finish = std::upper_bound(begin, rows_.end(), lastOld,
                                         [](int at, const Row& r) { return at < r.start; });
    std::vector<Row> fresh;
    for (int start = first;;) {
        int end = static_cast<int>(text_.indexOf(QLatin1Char('\n'), start));
        if (end < 0)
            end = Length();
        BreakParagraph(start, end, fresh);
        if (end >= last)
            break;
        start = end + 1;
    }
    // Moved before the erase, which invalidates `finish`.
    for (auto it = finish; it != rows_.end(); ++it)
        it->start += shift;
    const auto at = rows_.erase(begin, finish);
    rows_.insert(at, fresh.begin(), fresh.end());
}

void RichView::RebreakAll() {
    rows_.clear();
    // A text that ends in '\n' gets one more, empty row after it, where the caret can stand.
    for (int start = 0;;) {
        int end = static_cast<int>(text_.indexOf(QLatin1Char('\n'), start));
        if (end < 0)
            end = Length();
        BreakParagraph(start, end, rows_);
        if (end == Length())
            break;
        start = end + 1;
    }
    // The rows must be complete by now: a scroll bar that appears or goes resizes the viewport,
    // and resizeEvent may then break them again.
    UpdateScrollRange();
    viewport()->update();
}

int RichView::RowOf(int index) const {
    // Finds the last row that begins at or before `index`. With rows at 0 and 3, the line break at
    // 2 belongs to row 0; the text's length gives the last row.
    const auto after = std::upper_bound(rows_.begin(), rows_.end(), index,
                                        [](int at, const Row& r) { return at < r.start; });
    return std::max(0, static_cast<int>(after - rows_.begin()) - 1);
}

int RichView::ContentHeight() const {
    return kTopMargin + static_cast<int>(rows_.size()) * rowHeight_;
}

QPointF RichView::Origin() const {
    // The place in the viewport of the first row's top left corner. Scrolled down by 30, its y is
    // -29; subtracting it turns a mouse position into a distance within the text.
    return QPointF(kLeftMargin - horizontalScrollBar()->value(),
                   kTopMargin - verticalScrollBar()->value());
}

int RichView::CharacterAt(QPoint point) const {
    const QPointF origin = Origin();
    // A point above or below the text counts as being on the first or last row.
    const int row = std::clamp(static_cast<int>(std::floor((point.y() - origin.y()) / rowHeight_)),
                               0, static_cast<int>(rows_.size()) - 1);
    const Row& r = rows_[static_cast<std::size_t>(row)];
    // A row that ends in a line break (or the text) ends on it, a position of its own; a
    // wrapped row ends on its last character.
    const bool wraps = !r.brk && r.start + r.length < Length();
    const int hi = wraps ? r.start + std::max(r.length - 1, 0) : r.start + r.length;
    qreal x = origin.x();
    for (int i = r.start; i < r.start + r.length; ++i) {
        // Tab widths depend on the distance from the row's start, so the origin is taken off
        // again.
        x += Advance(text_[i].unicode(), x - origin.x());
        if (point.x() < x)
            return std::min(i, hi);
    }
    return hi;
}

QRectF RichView::CellOf(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    const Row& r = rows_[static_cast<std::size_t>(row)];
    const QPointF origin = Origin();
    qreal x = 0;
    for (int i = r.start; i < r.start + std::min(column, r.length); ++i)
        x += Advance(text_[i].unicode(), x);
    // Past the row's last character, as on its line break, the cell is as wide as a space.
    const qreal width =
        column < r.length ? Advance(text_[r.start + column].unicode(), x) : GlyphOf(u' ').advance;
    return QRectF(origin.x() + x, origin.y() + row * rowHeight_, std::max<qreal>(width, 1),
                  rowHeight_);
}

// --- text and colours -------------------------------------------------------------------

void RichView::Replace(int from, int to, const QString& text, const QColor& colour) {
    // Clamping `to` against `from` turns a reversed range into a plain insertion at `from`.
    from = std::clamp(from, 0, Length());
    to = std::clamp(to, from, Length());
    const QString added = OneBreakEach(text);
    // Counted after the line breaks are unified, as the positions below are those of the stored
    // text.
    const int n = static_cast<int>(added.size());
    const int shift = n - (to - from);
    // Colours: the runs before `from` stay, the new text has its own, what followed `to` keeps
    // the colour it had.
    const QColor after = to < Length() ? ColourAt(to) : QColor();
    std::vector<std::pair<int, QColor>> runs;
    runs.reserve(colours_.size() + 2);
    for (const auto& run : colours_)
        if (run.first < from)
            runs.push_back(run);
    if (n > 0)
        runs.emplace_back(from, colour);
    if (to < Length())
        runs.emplace_back(from + n, after);
    // A run that begins exactly at `to` is already covered by `after`. With red from 0 and blue
    // from 5 in 8 characters, putting two green ones in place of 2 to 3 gives red at 0, green at
    // 2, red at 4 and blue at 6.
    for (const auto& run : colours_)
        if (run.first > to)
            runs.emplace_back(run.first + shift, run.second);
    colours_.clear();
    // Neighbours of the same colour become one run, so text added piece by piece in one colour
    // does not lengthen the list.
    for (const auto& run : runs) {
        if (!colours_.empty() && colours_.back().first == run.first)
            colours_.back() = run;
        else if (colours_.empty() || colours_.back().second != run.second)
            colours_.push_back(run);
    }
    // Removing all the text leaves no runs. The one put in here has no colour of its own, and
    // ColourAt then answers with the palette's text colour.
    if (colours_.empty() || colours_.front().first != 0)
        colours_.insert(colours_.begin(), {0, QColor()});

    // Not earlier: the colours above are worked out with the old length and old positions.
    text_.replace(from, to - from, added);
    // A caret at the insertion point ends up behind the new text. When 3 to 6 is deleted, a caret
    // at 5 goes to 3 and one at 8 goes to 5.
    auto move = [&](int& position) {
        if (position >= to)
            position += shift;
        else if (position > from)
            position = from;
    };
    move(anchor_);
    move(caret_);
    Rebreak(from, from + n, shift);
    // The scroll bars follow when next asked or drawn: a log entry is several replacements.
    rangeStale_ = true;
    viewport()->update();
}

QColor RichView::ColourAt(int index) const {
    // The run that holds `index` is the last one that begins at or before it.
    const auto after = std::upper_bound(colours_.begin(), colours_.end(), index,
                                        [](int at, const auto& run) { return at < run.first; });
    const QColor colour = after == colours_.begin() ? QColor() : std::prev(after)->second;
    return colour.isValid() ? colour : palette().color(QPalette::Text);
}

// --- selection --------------------------------------------------------------------------

void RichView::Select(int anchor, int caret) {
    // The anchor is the fixed end and the caret the moving one, so the anchor may be the greater;
    // readers take the smaller and larger of the two. The view does not scroll here.
    anchor_ = std::clamp(anchor, 0, Length());
    caret_ = std::clamp(caret, 0, Length());
    viewport()->update();
}

QString RichView::SelectedText() const {
    // Wrapped rows add no line breaks to the copied text, as wrapping exists only in the row list.
    const int from = std::min(anchor_, caret_);
    return text_.mid(from, std::abs(caret_ - anchor_));
}

void RichView::SetWrap(bool wrap) {
    if (wrap == wrap_)
        return;
    wrap_ = wrap;
    RebreakAll();
}

void RichView::ScrollToCaret() {
    // The range may lag behind the last replacements, and a scroll bar limits its value to its
    // range, so a caret in new text could otherwise stay out of reach.
    UpdateScrollRange();
    const int top = kTopMargin + RowOf(caret_) * rowHeight_;
    QScrollBar* bar = verticalScrollBar();
    // Scrolls no further than needed. Row 20 with rows of 15 has its top at 301; a viewport 100
    // high at the top of the text scrolls to 216, which puts the row at the bottom edge.
    if (top < bar->value())
        bar->setValue(top);
    else if (top + rowHeight_ > bar->value() + viewport()->height())
        bar->setValue(top + rowHeight_ - viewport()->height());
}

void RichView::UpdateScrollRange() {
    rangeStale_ = false;
    QScrollBar* vertical = verticalScrollBar();
    // Ten rows of 15 are 151 pixels high with the margin; a viewport 100 high then scrolls from 0
    // to 51.
    vertical->setRange(0, std::max(0, ContentHeight() - viewport()->height()));
    vertical->setPageStep(std::max(1, viewport()->height()));
    vertical->setSingleStep(rowHeight_);
    int widest = 0;
    // Measures the whole text, which is why Replace puts this off. Wrapped rows need no sideways
    // scrolling, so `widest` stays 0 for them.
    if (!wrap_) {
        for (const Row& r : rows_) {
            qreal x = 0;
            for (int i = r.start; i < r.start + r.length; ++i)
                x += Advance(text_[i].unicode(), x);
            widest = std::max(widest, static_cast<int>(std::ceil(x)));
        }
    }
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(
        0, std::max(0, widest + kLeftMargin + kRightMargin - viewport()->width()));
    horizontal->setPageStep(std::max(1, viewport()->width()));
}

// --- drawing ----------------------------------------------------------------------------

void RichView::paintEvent(QPaintEvent* event) {
    // Before the origin is read, because a shorter range can change the scroll positions it is
    // made from.
    if (rangeStale_)
        UpdateScrollRange();
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const QPointF origin = Origin();
    // Draws just the rows that meet the exposed area. Unscrolled, with rows of 15, the pixels 30
    // to 59 need rows 1 to 3.
    const int first = std::max(0, static_cast<int>(std::floor((exposed.top() - origin.y()) /
                                                             rowHeight_)));
    const int last = std::min(static_cast<int>(rows_.size()) - 1,
                              static_cast<int>((exposed.bottom() - origin.y()) / rowHeight_));
    const int selFrom = std::min(anchor_, caret_);
    const int selTo = std::max(anchor_, caret_);
    const QPalette& colours = palette();
    QList<quint32> indexes;
    QList<QPointF> positions;
    std::vector<std::pair<qreal, char16_t>> fallback;
    for (int row = first; row <= last; ++row) {
        const Row& r = rows_[static_cast<std::size_t>(row)];
        const qreal top = origin.y() + row * rowHeight_;
        const qreal baseline = top + ascent_;
        // A run of characters drawn in one colour, ended by a change of colour or selection,
        // or by a character the font lacks.
        qreal x = 0;
        int i = r.start;
        const int end = r.start + r.length;
        while (i < end) {
            const bool selected = i >= selFrom && i < selTo;
            const QColor colour =
                selected ? colours.color(QPalette::HighlightedText) : ColourAt(i);
            // The run stops at the nearest of the row's end, the next colour and the next edge of
            // the selection. All of these lie after `i`, so each turn of the loop draws at least
            // one character.
            const int runEnd = [&] {
                const auto next = std::upper_bound(
                    colours_.begin(), colours_.end(), i,
                    [](int at, const auto& run) { return at < run.first; });
                int stop = next == colours_.end() ? end : std::min(end, next->first);
                if (i < selFrom)
                    stop = std::min(stop, selFrom);
                else if (i < selTo)
                    stop = std::min(stop, selTo);
                return stop;
            }();
            const qreal runLeft = x;
            indexes.clear();
            positions.clear();
            fallback.clear();
            for (; i < runEnd; ++i) {
                const char16_t c = text_[i].unicode();
                const Glyph& g = GlyphOf(c);
                // `g` stays valid here: its entry already exists, so asking for the same character
                // again does not grow the table.
                const qreal advance = Advance(c, x);
                if (g.drawn && c != u'\t') {
                    indexes.push_back(g.index);
                    positions.push_back(QPointF(origin.x() + x, baseline));
                } else if (c != u'\t') {
                    // Kept aside without ending the run; the character still takes its width in
                    // `x` and is drawn after the glyphs.
                    fallback.emplace_back(origin.x() + x, c);
                }
                x += advance;
            }
            // Filled before the characters are drawn, or it would cover them. The width includes
            // tabs, which draw nothing themselves.
            if (selected)
                painter.fillRect(QRectF(origin.x() + runLeft, top, x - runLeft, rowHeight_),
                                 colours.color(QPalette::Highlight));
            painter.setPen(colour);
            if (!indexes.isEmpty()) {
                QGlyphRun run;
                run.setRawFont(raw_);
                run.setGlyphIndexes(indexes);
                run.setPositions(positions);
                // The positions are already those of the viewport, so the run is drawn without an
                // offset.
                painter.drawGlyphRun(QPointF(0, 0), run);
            }
            if (!fallback.empty()) {
                painter.setFont(font());
                for (const auto& [left, c] : fallback)
                    painter.drawText(QPointF(left, baseline), QString(QChar{c}));
            }
        }
    }
}

void RichView::scrollContentsBy(int, int) {
    // Drawing takes the scroll positions from the bars through Origin, so a repaint is all that
    // scrolling needs.
    viewport()->update();
}

void RichView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The width decides where rows end only when wrapping; otherwise the rows stand and just the
    // scroll range changes.
    if (wrap_)
        RebreakAll();
    else
        UpdateScrollRange();
}

void RichView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FontChanged();
}

// --- the user -----------------------------------------------------------------------------

namespace {

// The position between two characters nearest to `x` on row `r` of `view`.
int PositionOnRow(const RichView& view, const RichView::Row& r, qreal x,
                  const std::function<qreal(char16_t, qreal)>& advance) {
    // Unlike CharacterAt, this rounds to the nearer side of a character, as a caret needs. With
    // characters 10 wide, 14 gives position 1 and 16 gives position 2; past the middle of the last
    // one it gives the row's end.
    qreal left = 0;
    for (int i = r.start; i < r.start + r.length; ++i) {
        const qreal width = advance(view.Text()[i].unicode(), left);
        if (x < left + width / 2)
            return i;
        left += width;
    }
    return r.start + r.length;
}

} // namespace

void RichView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPointF origin = Origin();
        const int row = std::clamp(
            static_cast<int>(std::floor((event->position().y() - origin.y()) / rowHeight_)), 0,
            static_cast<int>(rows_.size()) - 1);
        const int at = PositionOnRow(*this, rows_[static_cast<std::size_t>(row)],
                                     event->position().x() - origin.x(),
                                     [this](char16_t c, qreal x) { return Advance(c, x); });
        // With Shift held the old anchor stays, so the press extends the selection.
        Select((event->modifiers() & Qt::ShiftModifier) ? anchor_ : at, at);
        dragging_ = true;
    }
    // Called for any button, and after the selection has moved, so the handler finds the new one.
    if (onPress)
        onPress(event, false);
}

void RichView::mouseMoveEvent(QMouseEvent* event) {
    // A move without the left button held ends the drag, and later moves select nothing until the
    // next left press.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        dragging_ = false;
        return;
    }
    const QPointF origin = Origin();
    const int row = std::clamp(
        static_cast<int>(std::floor((event->position().y() - origin.y()) / rowHeight_)), 0,
        static_cast<int>(rows_.size()) - 1);
    // The row is clamped, so dragging above or below the text goes on selecting in the first or
    // last row.
    Select(anchor_, PositionOnRow(*this, rows_[static_cast<std::size_t>(row)],
                                  event->position().x() - origin.x(),
                                  [this](char16_t c, qreal x) { return Advance(c, x); }));
}

void RichView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The word under the pointer.
        const int at = CharacterAt(event->position().toPoint());
        // The word is looked for within its own paragraph, so the finder's positions count from
        // `first`.
        int first = at;
        while (first > 0 && text_[first - 1] != QLatin1Char('\n'))
            --first;
        int end = static_cast<int>(text_.indexOf(QLatin1Char('\n'), at));
        if (end < 0)
            end = Length();
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, text_.constData() + first,
                                  end - first);
        words.setPosition(at - first);
        // At the start of a word the position itself is taken; stepping back from there would
        // reach the text before it. In "ab cd" both 3 and 4 give 3.
        const int wordStart = first + static_cast<int>(words.isAtBoundary() ? words.position()
                                                                            : words.toPreviousBoundary());
        // Set again because stepping back has moved the finder.
        words.setPosition(at - first);
        const qsizetype next = words.toNextBoundary();
        // There is no next boundary when `at` is already the paragraph's end, and the selection
        // then stops there.
        Select(wordStart, next < 0 ? end : first + static_cast<int>(next));
    }
    if (onPress)
        onPress(event, true);
}

void RichView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // With nothing selected the clipboard keeps what it holds.
        if (anchor_ != caret_)
            QGuiApplication::clipboard()->setText(SelectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        Select(0, Length());
        return;
    }
    // Nothing is typed into the view (see the header); the keys that scroll a view still do.
    QAbstractScrollArea::keyPressEvent(event);
}

void RichView::contextMenuEvent(QContextMenuEvent* event) {
    if (!copyMenu) {
        // Leaves the event to the parent widget.
        event->ignore();
        return;
    }
    auto* menu = new QMenu(this);
    // Each entry shows the keys that do the same in the view.
    const auto keys = [](QKeySequence::StandardKey key) {
        // A menu shows what follows the tab in its shortcut column.
        return QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    };
    QAction* copy = menu->addAction(QStringLiteral("&Copy") + keys(QKeySequence::Copy), this,
                                    [this] { QGuiApplication::clipboard()->setText(SelectedText()); });
    copy->setEnabled(anchor_ != caret_);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Select All") + keys(QKeySequence::SelectAll), this,
                    [this] { Select(0, Length()); });
    if (!menuItems.empty())
        menu->addSeparator();
    for (const auto& [caption, onClick] : menuItems)
        menu->addAction(caption, this, onClick);
    // The popup returns at once while the menu stays open, so the menu has to live on the heap and
    // delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace kxr::qt
