// Presses as the system delivers them to the controls' windows: what a double click is to each
// control, and the modifier keys held with a press.
#include "UiDriver.h"

#include <kxr/Form.h>
#include <kxr/Label.h>
#include <kxr/Panel.h>
#include <kxr/RichEdit.h>
#include <kxr/SpeedButton.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

// Clicks go through UiDriver to three controls on a shown form, and the handlers installed in
// SetUp leave their traces in the fixture: click counts for the label and the button, and the
// shift state of each press on the rich edit. The tests then compare those traces with what one
// gesture should cause. The controls belong to the form or its panel, so the plain pointers here
// are valid only as long as the form.
class MousePresses : public testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 400, 300);
        label = new TLabel(&form);
        label->SetBounds(8, 8, 50, 13);
        label->SetCaption("click here");
        label->OnClick = [this](TObject*) { ++labelClicks; };
        auto* panel = new TPanel(&form);
        panel->SetBounds(8, 30, 100, 40);
        button = new TSpeedButton(panel);
        button->SetBounds(8, 8, 23, 22);
        button->SetCaption("13");
        // A group index lets the button stay down after a click, which the double-click test
        // checks with Down().
        button->SetGroupIndex(1);
        button->OnClick = [this](TObject*) { ++buttonClicks; };
        view = new TRichEdit(&form);
        view->SetBounds(8, 80, 300, 100);
        view->SetSelText("[Led+#]");
        view->OnMouseDown = [this](TObject*, TMouseButton, TShiftState shift, int, int) {
            presses.push_back(shift);
        };
        form.Show();
    }

    UiDriver& ui = UiDriver::Get();
    TForm form;
    TLabel* label = nullptr;
    TSpeedButton* button = nullptr;
    TRichEdit* view = nullptr;
    int labelClicks = 0;
    int buttonClicks = 0;
    std::vector<TShiftState> presses;
};

TEST_F(MousePresses, ADoubleClickIsOneClickOnALabelAndTwoOnAButton) {
    ui.DoubleClick(*label, {2, 2});
    EXPECT_EQ(labelClicks, 1) << "the second press of a double click is no click";
    ui.DoubleClick(*button, {5, 5});
    EXPECT_EQ(buttonClicks, 2) << "every left click counts on a button";
    // Still down after two clicks: the second one does not release it.
    EXPECT_TRUE(button->Down());
    EXPECT_FALSE(button->Focused()) << "a button never takes the focus";
}

TEST_F(MousePresses, ModifierKeysHeldWithAPressReachTheHandler) {
    struct Case {
        const char* what;
        unsigned modifiers;
        Button button;
        TShiftState expected;
    };
    // The expected state holds the pressed button as well as the keys, so a plain left press gives
    // ssLeft and not an empty set.
    const Case cases[] = {
        {"plain left", NoModifier, Button::Left, ssLeft},
        {"Ctrl and right", Ctrl, Button::Right, ssCtrl | ssRight},
        {"Alt and middle", Alt, Button::Middle, ssAlt | ssMiddle},
        {"Shift, Ctrl and Alt", Shift | Ctrl | Alt, Button::Left,
         ssShift | ssCtrl | ssAlt | ssLeft},
    };
    for (const Case& c : cases) {
        // Drops the press of the case before, so that exactly one entry belongs to this click.
        presses.clear();
        ui.Click(*view, {10, 5}, c.button, c.modifiers);
        ASSERT_EQ(presses.size(), 1u) << c.what;
        EXPECT_EQ(presses[0], c.expected) << c.what;
    }
}

} // namespace
