// The window as its layout builds it: what shows where, and what the user can reach.
#include "KxrKeyboard.h"
#include "UiDriver.h"
#include "Unit1.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Edit.h>
#include <kxr/Label.h>
#include <kxr/Panel.h>
#include <kxr/RichEdit.h>
#include <kxr/SpeedButton.h>
#include <kxr/Timer.h>

#include <cstdlib>
#include <gtest/gtest.h>

using namespace kxr;

namespace {

// The window as the layout builds it, on whatever screen the test runs on: the layout's sizes
// are those of a 96 DPI screen, on a finer one they are scaled (the driver speaks the layout's
// pixels). The search that showing the window starts is held back: the ports of the machine
// the tests run on are not the window's business here.
class WindowLayout : public testing::Test {
protected:
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        TastoSelezionato = 0;
        form = std::make_unique<TForm1>();
    }

    void ShowWithoutSearch() {
        form->Show();
        form->Timer1->SetEnabled(false);
    }
    void TearDown() override { ui.ResetApplication(); }

    static Rect BoundsOf(const TControl& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }

    std::vector<TSpeedButton*> KeyButtons() const {
        std::vector<TSpeedButton*> buttons;
        for (int i = 0; i < form->Panel1->ComponentCount(); ++i) {
            if (auto* b = dynamic_cast<TSpeedButton*>(form->Panel1->Components(i)))
                buttons.push_back(b);
        }
        return buttons;
    }

    UiDriver& ui = UiDriver::Get();
    std::unique_ptr<BoxWatcher> boxes = ui.WatchBoxes();
    std::unique_ptr<TForm1> form;
};

// A run on a finer screen (./dev test runs these at 144 DPI too) says which, so that it cannot
// pass at 96 unnoticed.
TEST_F(WindowLayout, RunsAtTheScreenResolutionItWasGiven) {
    const char* wanted = std::getenv("KXR_TEST_SCREEN_DPI");
    if (!wanted)
        GTEST_SKIP() << "KXR_TEST_SCREEN_DPI is not set: the screen's resolution is not checked";
    EXPECT_EQ(ui.ScreenDpi(), std::atoi(wanted));
}

TEST_F(WindowLayout, CommandListShowsTheKeyboardsCommandsEachOnOneUnclippedLine) {
    ShowWithoutSearch();
    form->RichEdit1->SetVisible(true); // laid out at its real width
    const std::vector<std::string>& lines = KxrKeyboard::CommandLines();
    ASSERT_EQ(form->RichEdit1->Lines().Count(), static_cast<int>(lines.size()));
    const Rect client = ui.ClientRect(*form->RichEdit1);
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        EXPECT_EQ(form->RichEdit1->Lines()[i], lines[static_cast<std::size_t>(i)]) << "line " << i;
        const Rect last =
            ui.CharacterRect(*form->RichEdit1, i, static_cast<int>(lines[i].size()) - 1);
        EXPECT_TRUE(client.Contains(last)) << "line " << i << " is clipped";
    }
    EXPECT_FALSE(ui.ShowsScrollBars(*form->RichEdit1));
    ui.Type(*form->RichEdit1, "x");
    EXPECT_EQ(form->RichEdit1->Lines()[0], lines[0]) << "the list is read-only";
}

TEST_F(WindowLayout, ControlsSitAtTheirPlacesAndOnlyTheStatusIsVisible) {
    const struct {
        TControl* control;
        Rect place; // width and height 0: the label fits its text
        bool visible;
    } cases[] = {
        {form->Label1, {8, 16, 0, 0}, true},         {form->Label2, {161, 16, 0, 0}, false},
        {form->Label3, {262, 16, 0, 0}, false},      {form->Label4, {368, 136, 0, 0}, false},
        {form->Label5, {8, 40, 0, 0}, false},        {form->Label6, {608, 40, 0, 0}, false},
        {form->Label7, {368, 40, 0, 0}, false},      {form->Edit1, {368, 64, 233, 19}, false},
        {form->rtf, {608, 64, 265, 377}, false},     {form->RichEdit1, {8, 64, 353, 377}, false},
        {form->Panel1, {367, 160, 234, 209}, false},
    };
    for (const auto& c : cases) {
        const std::string& name = c.control->Name();
        EXPECT_EQ(c.control->Left(), c.place.left) << name;
        EXPECT_EQ(c.control->Top(), c.place.top) << name;
        if (c.place.width > 0) {
            EXPECT_EQ(c.control->Width(), c.place.width) << name;
            EXPECT_EQ(c.control->Height(), c.place.height) << name;
        }
        EXPECT_EQ(c.control->Visible(), c.visible) << name;
    }
    const struct {
        TLabel* label;
        const char* caption;
    } captions[] = {
        {form->Label1, "Searching KXR..."},
        {form->Label2, "click here"},
        {form->Label3, "click here"},
        {form->Label4, "Select key for [Led+], [Led/] and [Led-]:"},
        {form->Label5, "Click on commands to transmit"},
        {form->Label6, "Log"},
        {form->Label7, "Direct command:"},
    };
    for (const auto& c : captions) {
        EXPECT_EQ(c.label->Caption(), c.caption);
        const std::string text = c.caption;
        EXPECT_GE(c.label->Width(), ui.TextWidth(*c.label, {text.begin(), text.end()}))
            << c.caption << " is cut off";
    }
    EXPECT_EQ(form->Edit1->Text(), "");
    EXPECT_EQ(ui.ShownText(*form->rtf), u"");
}

TEST_F(WindowLayout, ColumnsDoNotOverlap) {
    // Left column, middle column, right column, each with its caption.
    const std::vector<std::vector<TControl*>> columns = {
        {form->Label5, form->RichEdit1},
        {form->Label7, form->Edit1, form->Label4, form->Panel1},
        {form->Label6, form->rtf},
    };
    for (std::size_t a = 0; a < columns.size(); ++a)
        for (std::size_t b = a + 1; b < columns.size(); ++b)
            for (TControl* x : columns[a])
                for (TControl* y : columns[b])
                    EXPECT_FALSE(BoundsOf(*x).Overlaps(BoundsOf(*y)))
                        << x->Name() << " overlaps " << y->Name();
}

TEST_F(WindowLayout, FontsOfTheSameKindAtElevenPixels) {
    // The fixed-pitch font at 11 pixels; where another family stands in for a missing one (Wine
    // without the Windows fonts), at the largest size whose rows are no taller than 11 pixels,
    // so that the 33 lines of the command list stay in view.
    const int fixed = ui.FontOf(*form->RichEdit1).pixelHeight;
    for (TControl* c : std::initializer_list<TControl*>{form->Edit1, form->rtf, form->RichEdit1}) {
        EXPECT_EQ(ui.FontOf(*c).pixelHeight, fixed) << c->Name();
        EXPECT_TRUE(ui.FontOf(*c).fixedPitch) << c->Name();
    }
    if (fixed != 11) {
        ShowWithoutSearch();
        form->RichEdit1->SetVisible(true);
        const int row = ui.CharacterRect(*form->RichEdit1, 1, 0).top -
                        ui.CharacterRect(*form->RichEdit1, 0, 0).top;
        EXPECT_LE(row, 11) << "a stand-in of " << fixed << " pixels";
        EXPECT_GE(fixed, 8) << "a stand-in too small to read";
    }
    for (TControl* c : std::initializer_list<TControl*>{form.get(), form->Label1, form->Label4}) {
        EXPECT_EQ(ui.FontOf(*c).pixelHeight, 11) << c->Name();
        EXPECT_FALSE(ui.FontOf(*c).fixedPitch) << c->Name();
    }
    EXPECT_EQ(ui.TextColour(*form->Edit1), Rgb(255, 0, 0));
    EXPECT_EQ(ui.TextColour(*form->RichEdit1), Rgb(255, 0, 0));
}

TEST_F(WindowLayout, KeyButtonsFormTheKeyboardsGridInsideThePanel) {
    const std::vector<TSpeedButton*> buttons = KeyButtons();
    ASSERT_EQ(buttons.size(), KxrKeyboard::Keys.size());
    const Rect panel = ui.ClientRect(*form->Panel1);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const TSpeedButton& b = *buttons[i];
        const int key = KxrKeyboard::Keys[i];
        EXPECT_EQ(b.Caption(), std::to_string(key)) << b.Name();
        EXPECT_EQ(b.Tag(), key) << b.Name();
        EXPECT_EQ(b.GroupIndex(), 1) << b.Name();
        EXPECT_FALSE(b.AllowAllUp()) << b.Name();
        EXPECT_EQ(ui.ShownDown(b), key == 13) << b.Name();
        EXPECT_EQ(b.Width(), 23) << b.Name();
        EXPECT_EQ(b.Height(), 22) << b.Name();
        EXPECT_TRUE(panel.Contains(BoundsOf(b))) << b.Name() << " is clipped by the panel";
        for (std::size_t j = 0; j < i; ++j) {
            const TSpeedButton& o = *buttons[j];
            const int other = KxrKeyboard::Keys[j];
            EXPECT_FALSE(BoundsOf(b).Overlaps(BoundsOf(o))) << b.Name() << " / " << o.Name();
            // Rows by the tens digit, columns by the units digit, in order.
            const int dRow = KxrKeyboard::Row(key) - KxrKeyboard::Row(other);
            const int dColumn = KxrKeyboard::Column(key) - KxrKeyboard::Column(other);
            EXPECT_EQ(b.Top() == o.Top(), dRow == 0) << b.Name() << " / " << o.Name();
            EXPECT_EQ(b.Left() == o.Left(), dColumn == 0) << b.Name() << " / " << o.Name();
            EXPECT_EQ(b.Top() > o.Top(), dRow > 0) << b.Name() << " / " << o.Name();
            EXPECT_EQ(b.Left() > o.Left(), dColumn > 0) << b.Name() << " / " << o.Name();
        }
    }
    // The names skip 20 to 26: the first of the fifth row is SpeedButton27.
    EXPECT_EQ(buttons[19]->Name(), "SpeedButton27");
    EXPECT_EQ(buttons[19], form->SpeedButton27);
    EXPECT_EQ(buttons[37], form->SpeedButton45);
}

TEST_F(WindowLayout, CreationSelectsKey13AndLeavesTheTimerOff) {
    EXPECT_EQ(TastoSelezionato, 13);
    EXPECT_TRUE(form->SpeedButton1->Down());
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 100);
    EXPECT_FALSE(form->ComPort->Active());
    EXPECT_EQ(form->ComPort->ComNumber(), 0);
}

TEST_F(WindowLayout, OnlyTheCommandBoxIsATabStop) {
    int reached = 0;
    const std::function<void(const TComponent&)> visit = [&](const TComponent& owner) {
        for (int i = 0; i < owner.ComponentCount(); ++i) {
            const TComponent* c = owner.Components(i);
            if (const auto* control = dynamic_cast<const TControl*>(c)) {
                if (ui.TabReaches(*control)) {
                    ++reached;
                    EXPECT_EQ(control, form->Edit1) << control->Name();
                }
            }
            visit(*c);
        }
    };
    visit(*form);
    EXPECT_EQ(reached, 1);
}

TEST_F(WindowLayout, WindowIsCaptionedSizedAndCentred) {
    EXPECT_EQ(form->Caption(), "KXR Virtual Com Test 0.80");
    EXPECT_TRUE(form->KeyPreview());
    form->Show();
    EXPECT_TRUE(form->Timer1->Enabled()); // showing starts the 100 ms wait
    form->Timer1->SetEnabled(false);
    EXPECT_EQ(ui.WindowCaption(*form), "KXR Virtual Com Test 0.80");
    EXPECT_EQ(ui.TaskBarName(*form), "KXR Virtual Com Test");
    const Rect frame = ui.FrameOnScreen(*form);
    EXPECT_EQ(frame.width, 889);
    EXPECT_EQ(frame.height, 476);
    const Point centre = ui.Screen().Centre(); // the whole screen, panels included
    EXPECT_LE(std::abs(frame.Centre().x - centre.x) + std::abs(frame.Centre().y - centre.y), 4);
    // Enlarging leaves every control where it was.
    const Rect list = BoundsOf(*form->RichEdit1);
    ui.ResizeWindow(*form, 1200, 700);
    EXPECT_EQ(BoundsOf(*form->RichEdit1), list);
}

} // namespace
