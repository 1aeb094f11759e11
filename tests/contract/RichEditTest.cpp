// The rich edit control as the traffic log and the command list rely on it.
#include "UiDriver.h"

#include <kxr/Form.h>
#include <kxr/RichEdit.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

class RichEditTest : public testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 400, 500);
        view = NewView();
        form.Show();
    }

    TRichEdit* NewView() {
        auto* v = new TRichEdit(&form);
        v->SetBounds(0, 0, 300, 400);
        v->SetFont({"Lucida Console", 11, clBtnText});
        v->SetReadOnly(true);
        v->SetWordWrap(true);
        v->SetScrollBars(TScrollStyle::ssNone);
        return v;
    }

    static void Put(TRichEdit& v, const std::string& text) {
        v.Clear();
        v.SetSelStart(1000000);
        v.SetSelText(text);
    }
    void Put(const std::string& text) { Put(*view, text); }

    // A point `dx` pixels into displayed line `line`, halfway down the row.
    Point OnLine(int line, int dx) {
        const Rect first = ui.CharacterRect(*view, line, 0);
        return {first.left + dx, first.Centre().y};
    }
    int CharFromPos(Point p) {
        const std::int32_t point[2] = {p.x, p.y};
        return static_cast<int>(
            view->Perform(TRichEdit::kEmCharFromPos, 0, reinterpret_cast<std::intptr_t>(point)));
    }
    int LineFromChar(int index) {
        return static_cast<int>(view->Perform(TRichEdit::kEmExLineFromChar, 0, index));
    }

    UiDriver& ui = UiDriver::Get();
    TForm form;
    TRichEdit* view = nullptr;
};

TEST_F(RichEditTest, CountsDisplayedLinesWithoutAnEmptyLastOne) {
    struct Case {
        std::string text;
        int count;
    };
    for (const Case& c : {Case{"", 0}, Case{"a", 1}, Case{"a\r\n", 1}, Case{"a\r\nb", 2},
                          Case{"a\r\n\r\n", 2}, Case{"\r\n", 1}, Case{"a\nb\n", 2}}) {
        Put(c.text);
        EXPECT_EQ(view->Lines().Count(), c.count) << testing::PrintToString(c.text);
    }
}

TEST_F(RichEditTest, WrappedRowsAreLinesOfTheirOwn) {
    const std::string word(30, 'x');
    Put(word + " " + word + " " + word + " " + word + "\r\nend\r\n");
    const int rows = view->Lines().Count();
    ASSERT_GE(rows, 3);
    EXPECT_EQ(view->Lines()[rows - 1], "end");
    std::string joined;
    for (int i = 0; i < rows - 1; ++i) {
        joined += view->Lines()[i];
        // Wrapped where a line may break: after a blank, never inside a word.
        EXPECT_EQ(view->Lines()[i].substr(0, word.size()), word) << "row " << i;
    }
    EXPECT_EQ(joined, word + " " + word + " " + word + " " + word);

    // Deleting the first row takes that row only; the paragraph keeps its other rows.
    const std::string second = view->Lines()[1];
    view->Lines().DeleteFirst(1);
    EXPECT_EQ(view->Lines().Count(), rows - 1);
    EXPECT_EQ(view->Lines()[0], second);
}

TEST_F(RichEditTest, DeletingTheFirstRowsAtOnceEqualsDeletingThemOneByOne) {
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += std::string(40 + 17 * i, static_cast<char>('a' + i)) + " word " +
                std::to_string(i) + " tail\r\n";
    text += "last line";
    TRichEdit& twin = *NewView();
    Put(text);
    const int rows = view->Lines().Count();
    ASSERT_GT(rows, 12);
    for (int k = 1; k < rows; k += 3) {
        Put(text);
        Put(twin, text);
        view->Lines().DeleteFirst(k);
        for (int i = 0; i < k; ++i)
            twin.Lines().DeleteFirst(1);
        EXPECT_EQ(ui.ShownText(*view), ui.ShownText(twin)) << k;
        ASSERT_EQ(view->Lines().Count(), twin.Lines().Count()) << k;
        for (int i = 0; i < view->Lines().Count(); ++i)
            EXPECT_EQ(view->Lines()[i], twin.Lines()[i]) << k << " row " << i;
    }
}

TEST_F(RichEditTest, DeletingTheFirstLinesTakesTheirLineBreaksWithThem) {
    Put("one\r\ntwo\r\nthree\r\nfour");
    view->Lines().DeleteFirst(1);
    EXPECT_EQ(ui.ShownText(*view), u"two\nthree\nfour");
    view->Lines().DeleteFirst(2);
    EXPECT_EQ(ui.ShownText(*view), u"four");
    // More lines than there are: all of them.
    view->Lines().DeleteFirst(5);
    EXPECT_EQ(ui.ShownText(*view), u"");
    EXPECT_EQ(view->Lines().Count(), 0);
}

// A text taller than the view, wrapped to its width: the vertical bar shows where the style asks
// for it, and nothing shows with none. (Each view is given its style once, as the window does.)
TEST_F(RichEditTest, ScrollBarsShowAsTheStyleAsks) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "row " + std::to_string(i) + "\r\n";
    const struct {
        TScrollStyle style;
        bool shown;
    } cases[] = {
        {TScrollStyle::ssNone, false},
        {TScrollStyle::ssVertical, true},
        {TScrollStyle::ssBoth, true},
    };
    for (const auto& c : cases) {
        TRichEdit& v = *NewView();
        v.SetScrollBars(c.style);
        Put(v, text);
        ui.PumpFor(20);
        ASSERT_GT(ui.TextHeight(v), ui.ClientRect(v).height);
        EXPECT_EQ(ui.ShowsScrollBars(v), c.shown) << static_cast<int>(c.style);
    }
}

// Holding the drawing (which the system may do by taking the window's visibility away) leaves
// the view as visible as it was, and a change of visibility meanwhile holds afterwards.
TEST_F(RichEditTest, HoldingTheDrawingKeepsTheViewsVisibility) {
    struct Case {
        bool before;
        bool meanwhile;
    };
    const Case cases[] = {{true, true}, {false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " then " << c.meanwhile);
        view->SetVisible(c.before);
        view->Lines().BeginUpdate();
        EXPECT_EQ(view->Visible(), c.before);
        Put("[Ready]");
        view->SetVisible(c.meanwhile);
        EXPECT_EQ(view->Visible(), c.meanwhile);
        view->Lines().EndUpdate();
        EXPECT_EQ(view->Visible(), c.meanwhile);
        EXPECT_EQ(view->Lines()[0], "[Ready]");
    }
}

// Holds nest: the view is drawn again only at the end of the outermost one, and an end without
// its beginning takes nothing from the next hold.
TEST_F(RichEditTest, HoldsOfTheDrawingNest) {
    ui.PumpFor(50);
    const auto paints = ui.CountPaints(*view);
    view->Lines().EndUpdate();
    view->Lines().BeginUpdate();
    view->Lines().BeginUpdate();
    Put("[Ready]");
    view->Lines().EndUpdate();
    ui.PumpFor(100);
    EXPECT_EQ(paints->Count(), 0) << "drawn while the outer hold lasted";
    view->Lines().EndUpdate();
    EXPECT_TRUE(ui.PumpUntil([&] { return paints->Count() > 0; }, 2000))
        << "not drawn once the outer hold ended";
    EXPECT_EQ(view->Lines()[0], "[Ready]");
}

TEST_F(RichEditTest, SelTextIsPlainAndTakesTheSelectionColour) {
    Put("ab");
    view->SetSelStart(1);
    view->SetSelLength(0);
    view->SelAttributes().SetColor(clBlue);
    view->SetSelText("<i>x</i>");
    EXPECT_EQ(ui.ShownText(*view), u"a<i>x</i>b");
    EXPECT_EQ(view->SelAttributes().Color(), clBlue);
    EXPECT_EQ(view->SelStart(), 9);
    const std::vector<TColor> colours = ui.ShownColours(*view);
    ASSERT_EQ(colours.size(), 10u);
    EXPECT_EQ(colours[1], Rgb(0, 0, 255));
    EXPECT_EQ(colours[8], Rgb(0, 0, 255));
    // Put anywhere, the insertion point takes the colour of what it follows.
    view->SetSelStart(2);
    EXPECT_EQ(view->SelAttributes().Color(), clBlue);
    view->SetSelStart(10);
    EXPECT_NE(view->SelAttributes().Color(), clBlue);
}

TEST_F(RichEditTest, SelStartIsClampedToTheEnd) {
    Put("abc\r\nde");
    view->SetSelStart(1000000);
    EXPECT_EQ(view->SelStart(), 6);
    EXPECT_EQ(view->SelLength(), 0);
}

TEST_F(RichEditTest, CharacterNearestToAPointAndItsLine) {
    Put("[Led+#]  Led # on\r\n   heading\r\n[Buzzer+]\r\n");
    const int farRight = ui.ClientRect(*view).width - 2;
    struct Case {
        const char* what;
        Point at;
        int index;
        int lineOfIndex;
    };
    // Line 0 holds characters 0..16 and its break at 17; line 1 18..27 and 28; line 2 29..37
    // and 38; the empty line after it is position 39.
    const Case cases[] = {
        {"on the first character", OnLine(0, 1), 0, 0},
        {"far right of line 0: its line break", {farRight, OnLine(0, 1).y}, 17, 0},
        {"start of line 1", OnLine(1, 1), 18, 1},
        {"right of the last command", {farRight, OnLine(2, 1).y}, 38, 2},
        {"the empty line after the last command", OnLine(3, 1), 39, 3},
        {"below everything: the last character", {1, ui.ClientRect(*view).height - 10}, 39, 3},
    };
    for (const Case& c : cases) {
        const int index = CharFromPos(c.at);
        EXPECT_EQ(index, c.index) << c.what;
        EXPECT_EQ(LineFromChar(index), c.lineOfIndex) << c.what;
    }
    EXPECT_EQ(view->Lines().Count(), 3);
}

TEST_F(RichEditTest, CharFromPosPicksTheCharacterUnderThePoint) {
    Put("abcdef");
    const Rect third = ui.CharacterRect(*view, 0, 2);
    // Anywhere over the third character, its right half included, gives index 2.
    for (const int quarter : {1, 2, 3}) {
        const Point p{third.left + third.width * quarter / 4, third.Centre().y};
        EXPECT_EQ(CharFromPos(p), 2) << quarter << " quarters in";
    }
}

TEST_F(RichEditTest, MouseDownReportsEveryButtonAndTheClientPoint) {
    Put("abc");
    struct Seen {
        TObject* sender;
        TMouseButton button;
        TShiftState shift;
        int x, y;
    };
    std::vector<Seen> seen;
    view->OnMouseDown = [&](TObject* sender, TMouseButton b, TShiftState s, int x, int y) {
        seen.push_back({sender, b, s, x, y});
    };
    for (const Button b : {Button::Left, Button::Right, Button::Middle})
        ui.Click(*view, {12, 7}, b, Shift);
    ui.DoubleClick(*view, {14, 7});
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].button, TMouseButton::mbLeft);
    EXPECT_EQ(seen[1].button, TMouseButton::mbRight);
    EXPECT_EQ(seen[2].button, TMouseButton::mbMiddle);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].sender, view);
        EXPECT_EQ(seen[i].x, 12);
        EXPECT_EQ(seen[i].y, 7);
        EXPECT_TRUE(seen[i].shift & ssShift);
    }
    // The second press of a double click is a press too, and says so.
    EXPECT_FALSE(seen[3].shift & ssDouble);
    EXPECT_TRUE(seen[4].shift & ssDouble);
}

// What the user selects, dragging the mouse over it or with Select All, goes to the clipboard
// with Copy, from the keys or from the view's menu.
TEST_F(RichEditTest, TheUserCopiesWhatHeSelects) {
    Put("first row\r\nsecond row\r\n");
    view->SetCopyMenu(true);
    const auto clipboard = [&] {
        std::u16string text = ui.ClipboardText();
        std::erase(text, u'\r'); // a line break may go as CR LF
        return text;
    };
    // From the left edge of the second character to that of the sixth.
    const Rect from = ui.CharacterRect(*view, 0, 1);
    const Rect to = ui.CharacterRect(*view, 0, 5);
    ui.Drag(*view, {from.left + 1, from.Centre().y}, {to.left + 1, to.Centre().y});
    ui.Type(*view, "c", Ctrl);
    EXPECT_EQ(clipboard(), u"irst");
    EXPECT_EQ(view->SelStart(), 1);
    EXPECT_EQ(view->SelLength(), 4);

    ui.Type(*view, "a", Ctrl);
    ui.Type(*view, "c", Ctrl);
    EXPECT_EQ(clipboard(), u"first row\nsecond row\n");

    // A click on the second row (away from the drag's press: two presses at one place make a
    // double click) leaves nothing selected.
    const Rect second = ui.CharacterRect(*view, 1, 3);
    const Point inside{second.left + 1, second.Centre().y};
    ui.Click(*view, inside);
    EXPECT_EQ(view->SelLength(), 0);
    ASSERT_TRUE(ui.ChooseFromMenu(*view, inside, "Select All").chosen);
    EXPECT_TRUE(ui.ChooseFromMenu(*view, inside, "Copy").chosen);
    EXPECT_EQ(clipboard(), u"first row\nsecond row\n");
    // Nothing selected, nothing to copy.
    ui.Click(*view, {second.left + 20, second.Centre().y});
    EXPECT_FALSE(ui.ChooseFromMenu(*view, inside, "Copy").chosen);
}

TEST_F(RichEditTest, ReadOnlyViewIgnoresTyping) {
    Put("fixed");
    view->SetFocus();
    ui.Type(*view, "xyz");
    EXPECT_EQ(ui.ShownText(*view), u"fixed");
}

} // namespace
