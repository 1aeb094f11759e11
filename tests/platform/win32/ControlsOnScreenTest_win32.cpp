// The controls as the system draws them: fonts and their stand-ins, colours, what shows, the Tab
// key, and the rich edit's rows and scrolling.
#include "NativeControl_win32.h"
#include "UiDriver.h"

#include <kxr/Edit.h>
#include <kxr/Form.h>
#include <kxr/Label.h>
#include <kxr/Panel.h>
#include <kxr/RichEdit.h>

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

using namespace kxr;

namespace {

// The tests here build real controls on a form, show it, and ask UiDriver what the system then
// has: fonts, colours, cursor, focus, character positions. The fixture gives every test a fresh
// form in the proportional font, and View adds a read-only rich edit in the fixed one. Properties
// are set partly before and partly after Show, since both a window still to appear and one already
// on screen must follow them. Expected system colours are read from the running system, so the
// tests do not depend on its theme.
const TFont kFixed{"Lucida Console", 11, clBtnText};
const TFont kSans{"MS Sans Serif", 11, clBtnText};

class ControlsOnScreen : public testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 700, 500);
        form.SetFont(kSans);
    }

    // The view is handed to the form and not deleted by the tests. Scroll bars are off, so a test
    // that wants them, or another place for the view, sets that afterwards.
    TRichEdit& View(int width, int height) {
        auto* view = new TRichEdit(&form);
        view->SetBounds(8, 8, width, height);
        view->SetFont(kFixed);
        view->SetReadOnly(true);
        view->SetWordWrap(true);
        view->SetScrollBars(TScrollStyle::ssNone);
        return *view;
    }

    // Replaces the whole text. The start position lies far beyond any text used here and so stands
    // for the end; the caret is left wherever the insertion puts it, so tests that depend on it
    // set it again.
    static void Put(TRichEdit& view, const std::string& text) {
        view.Clear();
        view.SetSelStart(1000000);
        view.SetSelText(text);
    }

    // Rebuilds the system's COLORREF through Rgb, so that it compares equal to the TColor values
    // UiDriver returns.
    static TColor System(int index) {
        const COLORREF c = GetSysColor(index);
        return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }

    UiDriver& ui = UiDriver::Get();
    TForm form;
};

TEST_F(ControlsOnScreen, ThirtyThreeRowsOfTheFixedFontFitWhereTheLayoutHasRoomForThem) {
    // The command list: 33 lines of up to 47 characters in 353 x 377 pixels, without a border.
    TRichEdit& list = View(353, 377);
    list.SetBorderStyle(TBorderStyle::bsNone);
    std::string text;
    // Rows 0 to 9 have 46 characters (5 for "[Led0", 40 dashes, the bracket) and rows 10 to 32
    // have 47, the widest case.
    for (int i = 0; i < 33; ++i)
        text += "[Led" + std::to_string(i) + std::string(40, '-') + "]\r\n";
    Put(list, text);
    form.Show();
    // A wrapped row would raise this count, and the loop below indexes rows by it, so a wrong
    // count ends the test.
    ASSERT_EQ(list.Lines().Count(), 33);
    const Rect client = ui.ClientRect(list);
    for (int i = 0; i < 33; ++i) {
        // If the last character of a row is inside the client area, the row is cut off neither at
        // the right nor at the bottom.
        const int last = static_cast<int>(list.Lines()[i].size()) - 1;
        EXPECT_TRUE(client.Contains(ui.CharacterRect(list, i, last))) << "row " << i;
    }
    // 33 rows of 11 pixels take 363 of the 377 available; at 12 pixels they would need 396.
    EXPECT_LE(ui.CharacterRect(list, 1, 0).top - ui.CharacterRect(list, 0, 0).top, 11);
    EXPECT_FALSE(ui.ShowsScrollBars(list));
    EXPECT_TRUE(ui.FontOf(list).fixedPitch);
}

TEST_F(ControlsOnScreen, EachFontNameGetsAFontOfItsKind) {
    TRichEdit& view = View(300, 100);
    auto* edit = new TEdit(&form);
    edit->SetBounds(8, 120, 233, 19);
    edit->SetFont({"Lucida Console", 11, clRed});
    auto* label = new TLabel(&form); // takes the form's font
    label->SetBounds(8, 150, 80, 13);
    label->SetCaption("click here");
    form.Show();
    EXPECT_TRUE(ui.FontOf(view).fixedPitch);
    EXPECT_TRUE(ui.FontOf(*edit).fixedPitch);
    EXPECT_FALSE(ui.FontOf(*label).fixedPitch);
    EXPECT_FALSE(ui.FontOf(form).fixedPitch);
    EXPECT_EQ(ui.FontOf(*label).pixelHeight, ui.FontOf(form).pixelHeight);
    EXPECT_TRUE(ui.FontHasGlyphs(*label, u"click here"));
    EXPECT_EQ(ui.TextColour(*edit), Rgb(255, 0, 0));
}

TEST_F(ControlsOnScreen, TextIsInTheFontColourUntilARunHasItsOwn) {
    // Made as the console makes its command list: the text goes in before the window is shown
    // and before the view is read-only.
    auto& view = *new TRichEdit(&form);
    view.SetBounds(8, 64, 353, 377);
    view.SetFont({"Lucida Console", 11, clRed});
    view.SetBorderStyle(TBorderStyle::bsNone);
    view.SetTabStop(false);
    view.SetWordWrap(true);
    view.SetScrollBars(TScrollStyle::ssNone);
    view.SetCursor(TCursor::crHandPoint);
    EXPECT_EQ(ui.TextColour(view), Rgb(255, 0, 0));
    const struct {
        const char* what;
        bool clearFirst;
    } cases[] = {{"into the new control", false}, {"after a Clear", true}};
    // The first round leaves blue as the colour last set. The second therefore shows that Clear
    // drops it along with the text: "ab" must be red again and only "c" blue.
    for (const auto& c : cases) {
        if (c.clearFirst)
            view.Clear();
        view.SetSelText("ab");
        // Text set by the program must go in although the view is read-only, which only keeps the
        // user from typing.
        view.SetReadOnly(true);
        view.SelAttributes().SetColor(clBlue);
        view.SetSelText("c");
        // Puts the view back as it was, so that both rounds insert "ab" under the same conditions.
        view.SetReadOnly(false);
        form.Show();
        EXPECT_EQ(ui.ShownColours(view),
                  (std::vector<TColor>{Rgb(255, 0, 0), Rgb(255, 0, 0), Rgb(0, 0, 255)}))
            << c.what;
    }
}

TEST_F(ControlsOnScreen, BackgroundsFollowTheParentUnlessTheControlHasItsOwn) {
    auto* label = new TLabel(&form);
    label->SetBounds(8, 8, 80, 13);
    label->SetCaption("Log");
    auto* edit = new TEdit(&form);
    edit->SetBounds(8, 30, 100, 19);
    TRichEdit& view = View(100, 100);
    view.SetBounds(8, 60, 100, 100);
    form.SetColor(clBtnFace);
    form.Show();
    EXPECT_EQ(ui.BackgroundColour(form), System(COLOR_BTNFACE));
    EXPECT_EQ(ui.BackgroundColour(*label), System(COLOR_BTNFACE));
    EXPECT_EQ(ui.TextColour(*label), System(COLOR_BTNTEXT));
    EXPECT_EQ(ui.BackgroundColour(*edit), System(COLOR_WINDOW)) << "an edit box keeps its own";

    // Changed while the form is on screen: the label has no colour of its own and must follow,
    // while the view keeps the blue it is given.
    form.SetColor(clRed);
    view.SetColor(clBlue);
    EXPECT_EQ(ui.BackgroundColour(form), Rgb(255, 0, 0));
    EXPECT_EQ(ui.BackgroundColour(*label), Rgb(255, 0, 0));
    EXPECT_EQ(ui.BackgroundColour(view), Rgb(0, 0, 255));
}

TEST_F(ControlsOnScreen, AControlShowsOnlyWithItsParent) {
    auto* panel = new TPanel(&form);
    panel->SetBounds(8, 8, 200, 100);
    // A single border takes one pixel on each side, so 200 x 100 leaves a client area of 198 x 98.
    panel->SetBorderStyle(TBorderStyle::bsSingle);
    auto* label = new TLabel(panel);
    label->SetBounds(0, 0, 50, 13);
    label->SetCaption("13");
    form.Show();
    // The border is outside the client area, where the children are.
    EXPECT_EQ(ui.ClientRect(*panel), (Rect{0, 0, 198, 98}));
    EXPECT_TRUE(ui.IsShown(*label));
    panel->SetVisible(false);
    // Visible is the label's own setting and stays true; whether it is on screen also depends on
    // the panel.
    EXPECT_TRUE(label->Visible());
    EXPECT_FALSE(ui.IsShown(*label));

    // Recording starts while the panel is hidden. The label's show must be noted at its own call,
    // ahead of the panel's, and not put off until the panel appears.
    const auto order = ui.RecordShows({label, panel});
    label->SetVisible(false);
    label->SetVisible(true);
    panel->SetVisible(true);
    EXPECT_EQ(order->Order(), (std::vector<TControl*>{label, panel}));
    EXPECT_TRUE(ui.IsShown(*label));
}

TEST_F(ControlsOnScreen, TabGoesFromTabStopToTabStopAndTypesNothing) {
    auto* first = new TEdit(&form);
    first->SetBounds(8, 8, 100, 19);
    TRichEdit& view = View(100, 50);
    view.SetBounds(8, 40, 100, 50);
    view.SetTabStop(false);
    auto* second = new TEdit(&form);
    second->SetBounds(8, 100, 100, 19);
    std::string seen;
    // With key preview the form's handler sees characters typed into either edit box, so a Tab
    // passed on as a character would end up in seen.
    form.SetKeyPreview(true);
    form.OnKeyPress = [&](TObject*, char& key) { seen += key; };
    form.Show();
    EXPECT_TRUE(ui.TabReaches(*first));
    EXPECT_FALSE(ui.TabReaches(view));
    first->SetFocus();
    ui.Type(*first, "a\t");
    EXPECT_TRUE(second->Focused());
    ui.Type(*second, "\t", Shift);
    EXPECT_TRUE(first->Focused());
    EXPECT_EQ(first->Text(), "a");
    EXPECT_EQ(seen, "a") << "Tab is the form's key, not a character";
}

TEST_F(ControlsOnScreen, ScrollingToTheCaretBringsTheEndIntoView) {
    TRichEdit& log = View(265, 200);
    form.Show();
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "row " + std::to_string(i) + "\r\n";
    Put(log, text);
    // Put leaves the caret after the inserted text, so it goes back to the top first; scrolling to
    // it must then move nothing.
    log.SetSelStart(0);
    log.Perform(TRichEdit::kEmScrollCaret, 0, 0);
    EXPECT_EQ(ui.ScrollOffset(log), 0) << "the caret at the top";
    log.SetSelStart(1000000);
    log.Perform(TRichEdit::kEmScrollCaret, 0, 0);
    const Rect client = ui.ClientRect(log);
    EXPECT_GT(ui.TextHeight(log), client.height);
    EXPECT_GT(ui.ScrollOffset(log), 0);
    // Positions are relative to the client area, so a negative top means the row lies above the
    // visible part.
    EXPECT_LT(ui.CharacterRect(log, 0, 0).top, 0) << "the first row scrolled out";
    EXPECT_TRUE(client.Contains(ui.CharacterRect(log, 59, 0))) << "the last row in view";
    EXPECT_FALSE(ui.ShowsScrollBars(log));
    // The scrolling above worked without bars; the new style must take effect on the window
    // already shown.
    log.SetScrollBars(TScrollStyle::ssVertical);
    EXPECT_TRUE(ui.ShowsScrollBars(log));
}

TEST_F(ControlsOnScreen, HandCursorOverTheCommandList) {
    TRichEdit& list = View(300, 100);
    form.Show();
    EXPECT_EQ(ui.ShownCursor(list), TCursor::crDefault);
    // Set after Show, so the cursor must change on a live window.
    list.SetCursor(TCursor::crHandPoint);
    EXPECT_EQ(ui.ShownCursor(list), TCursor::crHandPoint);
}

} // namespace
