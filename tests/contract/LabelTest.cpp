/*
 * Checks a text label on a shown form by setting its properties and asking the UI driver what
 * really appears. SetUp places and shows the label once, and each test then changes its caption,
 * font or cursor, or sends it mouse input. Sizes are compared with the measured text and fonts by
 * their pitch, so the results do not hang on one machine's fonts.
 */
#include "UiDriver.h"

#include <kxr/Form.h>
#include <kxr/Label.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

class LabelTest : public testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 600, 100);
        form.SetFont({"MS Sans Serif", 11, clBtnText});
        label = new TLabel(&form);
        // Only the corner (161, 16) is expected to last; the width follows the caption.
        label->SetBounds(161, 16, 46, 13);
        label->SetCaption("click here");
        form.Show();
    }

    UiDriver& ui = UiDriver::Get();
    TForm form;
    TLabel* label = nullptr;
};

TEST_F(LabelTest, FitsItsTextKeepingItsLeftEdge) {
    const int shortWidth = label->Width();
    // At least the text's width, not exactly it, so a margin around the text is allowed.
    EXPECT_GE(shortWidth, ui.TextWidth(*label, u"click here"));
    label->SetCaption("Firmware: ver 2.10 build 1234");
    EXPECT_EQ(label->Left(), 161);
    EXPECT_EQ(label->Top(), 16);
    EXPECT_GE(label->Width(), ui.TextWidth(*label, u"Firmware: ver 2.10 build 1234"));
    EXPECT_GT(label->Width(), shortWidth);
    // An empty caption must shrink the label below its "click here" width, so the label cannot
    // merely grow.
    label->SetCaption("");
    EXPECT_EQ(label->Left(), 161);
    EXPECT_LT(label->Width(), shortWidth);
}

TEST_F(LabelTest, CaptionIsPlainTextInTheCodePage) {
    label->SetCaption("<b>Serial no.: </b>\xE9");
    EXPECT_EQ(label->Caption(), "<b>Serial no.: </b>\xE9");
    // The tags appear as typed instead of making the text bold, and the single byte E9 is shown as
    // U+00E9.
    EXPECT_EQ(ui.ShownCaption(*label), u"<b>Serial no.: </b>\u00E9");
}

// A font the layout asks for by its Windows name and the machine lacks is stood in for by an
// installed one of its kind.
TEST_F(LabelTest, AMissingFontIsStoodInForByOneOfItsKind) {
    const struct {
        const char* name;
        int height;
        bool fixedPitch;
    } cases[] = {
        {"Lucida Console", 11, true},
        {"MS Sans Serif", 11, false},
        {"Kxr Font Nobody Has", 13, false},
    };
    for (const auto& c : cases) {
        label->SetFont({c.name, c.height, clBtnText});
        const ShownFont shown = ui.FontOf(*label);
        // Only the pitch is compared, since which family stands in depends on what is installed.
        EXPECT_EQ(shown.fixedPitch, c.fixedPitch) << c.name << ": " << shown.family;
        EXPECT_FALSE(shown.family.empty()) << c.name;
    }
}

TEST_F(LabelTest, ClickIsALeftPressAndReleaseOnTheLabel) {
    int clicks = 0;
    label->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, label);
        ++clicks;
    };
    const Point inside{2, 2};
    struct Case {
        const char* what;
        std::function<void()> act;
        int clicks;
    };
    const Case cases[] = {
        {"left click", [&] { ui.Click(*label, inside); }, 1},
        {"right click", [&] { ui.Click(*label, inside, Button::Right); }, 0},
        {"middle click", [&] { ui.Click(*label, inside, Button::Middle); }, 0},
        {"released elsewhere",
         [&] {
             // The release point lies left of the label and well below it, so the press alone must
             // not count.
             ui.Drag(*label, inside, {-20, 200});
         },
         0},
        // The second press of a double click is no press of its own: its release is no click.
        {"double click", [&] { ui.DoubleClick(*label, inside); }, 1},
    };
    for (const Case& c : cases) {
        // The cases share one counter, so each starts again from zero.
        clicks = 0;
        c.act();
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

TEST_F(LabelTest, HandPointCursor) {
    label->SetCursor(TCursor::crHandPoint);
    EXPECT_EQ(ui.ShownCursor(*label), TCursor::crHandPoint);
    // Going back to the default must undo the hand, not leave the last cursor showing.
    label->SetCursor(TCursor::crDefault);
    EXPECT_EQ(ui.ShownCursor(*label), TCursor::crDefault);
}

} // namespace
