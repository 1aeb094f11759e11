/*
 * Drives a real TRichEdit through its line list, its selection and its Windows-style messages, and
 * compares the answers with what a Windows rich edit control's callers expect. Lines here are
 * displayed rows, so a wrapped paragraph counts as several, and a line break counts as one
 * character however it was written. The fixture fixes font, width and wrapping before it shows the
 * view, because rows and points depend on the layout. Tests fill the view through Put and turn
 * rows into points with PointOnLine.
 */
#include "RichEdit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

class RichEditTest : public testing::Test {
protected:
    // A small font of one width and a narrow view make long text wrap. The view is read-only, yet
    // the tests still change it: that setting must not stop calls from the program.
    void SetUp() override {
        QFont font("DejaVu Sans Mono");
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(11);
        view.setFont(font);
        view.SetReadOnly(true);
        view.SetWordWrap(true);
        view.SetScrollBars(TScrollStyle::ssNone);
        view.resize(300, 400);
        view.show();
    }

    void Put(const std::string& text) {
        view.Clear();
        // Far beyond any text used here; the view clamps it to the end, so the text is appended.
        view.SetSelStart(1000000);
        view.SetSelText(text);
    }

    // The client point in the middle of displayed line `line`, `dx` pixels from its left.
    QPoint PointOnLine(int line, qreal dx) {
        int first = 0;
        for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
            QTextLayout* layout = b.layout();
            if (line < first + layout->lineCount()) {
                const QTextLine l = layout->lineAt(line - first);
                // Layout positions are in the document's coordinates; taking off the scroll bars'
                // values gives a point in the visible area.
                const QPointF p = layout->position() + QPointF(dx, l.y() + l.height() / 2);
                return p.toPoint() - QPoint(view.horizontalScrollBar()->value(),
                                            view.verticalScrollBar()->value());
            }
            first += layout->lineCount();
        }
        // A line that does not exist gives the point (0, 0), which looks like a valid one, so
        // callers must ask only for lines that are there.
        return {};
    }

    int CharFromPos(QPoint p) {
        // The message takes a pointer to two 32-bit coordinates. The array need only live through
        // the call, as Perform answers at once.
        const std::int32_t point[2] = {p.x(), p.y()};
        return static_cast<int>(
            view.Perform(TRichEdit::EM_CHARFROMPOS, 0, reinterpret_cast<std::intptr_t>(point)));
    }
    int LineFromChar(int index) {
        return static_cast<int>(view.Perform(TRichEdit::EM_EXLINEFROMCHAR, 0, index));
    }

    TRichEdit view;
};

// A break ends a line and does not begin a counted one: "a\r\n" is 1 line and "a\r\n\r\n" is 2. A
// lone \n breaks as \r\n does.
TEST_F(RichEditTest, CountsDisplayedLinesWithoutAnEmptyLastOne) {
    struct Case {
        std::string text;
        int count;
    };
    for (const Case& c : {Case{"", 0}, Case{"a", 1}, Case{"a\r\n", 1}, Case{"a\r\nb", 2},
                          Case{"a\r\n\r\n", 2}, Case{"\r\n", 1}, Case{"a\nb\n", 2}}) {
        Put(c.text);
        EXPECT_EQ(view.Lines().Count(), c.count) << c.text;
    }
}

TEST_F(RichEditTest, WrappedRowsAreLinesOfTheirOwn) {
    // Four words and three spaces make 123 characters, too many for one row at this width.
    const std::string word(30, 'x');
    Put(word + " " + word + " " + word + " " + word + "\r\nend\r\n");
    const int rows = view.Lines().Count();
    // At least two wrapped rows and "end", so that row 1 below still belongs to the wrapped
    // paragraph.
    ASSERT_GE(rows, 3);
    EXPECT_EQ(view.Lines()[rows - 1], "end");
    std::string joined;
    // Joined without a separator, the rows must give the paragraph back: a space at which it wraps
    // stays in its row.
    for (int i = 0; i < rows - 1; ++i)
        joined += view.Lines()[i];
    EXPECT_EQ(joined, word + " " + word + " " + word + " " + word);

    // Deleting row 0 takes that row only; the paragraph keeps its other rows.
    const std::string second = view.Lines()[1];
    view.Lines().Delete(0);
    EXPECT_EQ(view.Lines().Count(), rows - 1);
    EXPECT_EQ(view.Lines()[0], second);
}

// Deleting k rows at once must leave the same text and the same rows as k single deletions. The
// twin does the slow way and serves as the measure, so it needs the same font, size and wrapping.
TEST_F(RichEditTest, DeleteFirstEqualsDeletingTheTopRowOneByOne) {
    std::string text;
    // Paragraphs grow from 40 letters to 125, so they wrap into different numbers of rows and k
    // ends both inside and between them.
    for (int i = 0; i < 6; ++i)
        text += std::string(40 + 17 * i, static_cast<char>('a' + i)) + " word " +
                std::to_string(i) + " tail\r\n";
    text += "last line";
    TRichEdit twin;
    twin.setFont(view.font());
    twin.SetWordWrap(true);
    twin.SetScrollBars(TScrollStyle::ssNone);
    twin.resize(view.size());
    twin.show();
    Put(text);
    const int rows = view.Lines().Count();
    ASSERT_GT(rows, 12);
    // Steps of three keep the test short; k stays below the row count, so at least one row is
    // left.
    for (int k = 1; k < rows; k += 3) {
        Put(text);
        twin.Clear();
        twin.SetSelText(text);
        view.Lines().DeleteFirst(k);
        for (int i = 0; i < k; ++i)
            twin.Lines().Delete(0);
        EXPECT_EQ(view.toPlainText(), twin.toPlainText()) << k;
        // Must stop on a difference, since the loop below uses one index for both views.
        ASSERT_EQ(view.Lines().Count(), twin.Lines().Count()) << k;
        for (int i = 0; i < view.Lines().Count(); ++i)
            EXPECT_EQ(view.Lines()[i], twin.Lines()[i]) << k << " row " << i;
    }
}

TEST_F(RichEditTest, DeleteTakesTheLineBreakWithTheLine) {
    Put("one\r\ntwo\r\nthree");
    view.Lines().Delete(0);
    EXPECT_EQ(view.toPlainText(), "two\nthree");
    view.Lines().Delete(1);
    EXPECT_EQ(view.toPlainText(), "two\n");
}

TEST_F(RichEditTest, SelTextIsPlainAndTakesTheSelectionColour) {
    Put("ab");
    view.SetSelStart(1);
    view.SetSelLength(0);
    view.SelAttributes().SetColor(clBlue);
    view.SetSelText("<i>x</i>");
    EXPECT_EQ(view.toPlainText(), "a<i>x</i>b");
    EXPECT_EQ(view.SelAttributes().Color(), clBlue);
    // The 8 characters went in at position 1, so the caret stands behind them at 9.
    EXPECT_EQ(view.SelStart(), 9);
}

// 3 characters, one for the break and 2 more give the end position 6.
TEST_F(RichEditTest, SelStartIsClampedToTheEnd) {
    Put("abc\r\nde");
    view.SetSelStart(1000000);
    EXPECT_EQ(view.SelStart(), 6);
    EXPECT_EQ(view.SelLength(), 0);
}

TEST_F(RichEditTest, CharacterNearestToAPointAndItsLine) {
    Put("[Led+#]  Led # on\r\n   heading\r\n[Buzzer+]\r\n");
    struct Case {
        int line;
        qreal dx;
        int index;
        int lineOfIndex;
    };
    // Line 0 holds characters 0..16 and its break at 17; line 1 18..27 and 28; line 2
    // 29..37 and 38; the empty line after it is position 39.
    for (const Case c : {
             Case{0, 1, 0, 0},    // on the first character
             Case{0, 500, 17, 0}, // far right of line 0: its line break, still line 0
             Case{1, 1, 18, 1},   // start of line 1
             Case{2, 500, 38, 2}, // right of the last command
             Case{3, 1, 39, 3},   // the empty line after the last command
             Case{10, 1, 39, 3},  // below everything: the last character
         }) {
        const QPoint p = c.line < 4 ? PointOnLine(c.line, c.dx) : QPoint(1, 390);
        const int index = CharFromPos(p);
        EXPECT_EQ(index, c.index) << "line " << c.line << " dx " << c.dx;
        EXPECT_EQ(LineFromChar(index), c.lineOfIndex) << "line " << c.line << " dx " << c.dx;
    }
    EXPECT_EQ(view.Lines().Count(), 3);
}

TEST_F(RichEditTest, CharFromPosPicksTheCharacterUnderThePoint) {
    Put("abcdef");
    const QPoint start = PointOnLine(0, 0);
    const QFontMetricsF metrics(view.font());
    // One width serves for all letters, as the font is monospaced.
    const qreal w = metrics.horizontalAdvance('a');
    // Anywhere over the third character, right half included, gives index 2.
    for (const qreal frac : {0.25, 0.5, 0.75}) {
        // At 2.75 widths the nearest gap between letters is the one before index 3, so an answer
        // by caret position would be wrong here.
        const QPoint p(qRound(start.x() + (2 + frac) * w), start.y());
        EXPECT_EQ(CharFromPos(p), 2) << frac;
    }
}

TEST_F(RichEditTest, MouseDownReportsButtonAndClientPoint) {
    Put("abc");
    struct Seen {
        TMouseButton button;
        TShiftState shift;
        int x, y;
    };
    std::vector<Seen> seen;
    view.OnMouseDown = [&](TRichEdit*, TMouseButton b, TShiftState s, int x, int y) {
        seen.push_back({b, s, x, y});
    };
    const QPoint at(12, 7);
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), b, b,
                          Qt::ShiftModifier);
        QApplication::sendEvent(view.viewport(), &press);
        // Releases must not be reported: three clicks give three entries, not six.
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at), b,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &release);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].button, TMouseButton::mbLeft);
    EXPECT_EQ(seen[1].button, TMouseButton::mbRight);
    EXPECT_EQ(seen[2].button, TMouseButton::mbMiddle);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.x, 12);
        EXPECT_EQ(s.y, 7);
        // Tests the one bit; others may be set beside it.
        EXPECT_TRUE(s.shift & ssShift);
    }
}

} // namespace
