/*
 * Drives the widgets with simulated Qt key presses, mouse clicks and waits, and checks what their
 * handlers see and what state is left. Key handlers get the character by reference, and setting it
 * to 0 stops it from going further. The key tests share a fixture that records what form and box
 * were shown; the button and timer tests stand alone.
 */
#include "Edit.h"
#include "Form.h"
#include "SpeedButton.h"
#include "Timer.h"

#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace {

// A form with one edit box in it, both noting the characters they are shown.
class KeyRoute : public testing::Test {
protected:
    void SetUp() override {
        edit = new TEdit(&form);
        // The character is noted before it is cleared, so a key that a handler swallows still
        // appears in that handler's own record.
        form.OnKeyPress = [this](QObject*, char& key) {
            formSaw += key;
            if (key == 'x')
                key = 0;
        };
        edit->OnKeyPress = [this](QObject*, char& key) {
            editSaw += key;
            if (key == 'y')
                key = 0;
        };
        form.show();
        edit->setFocus();
    }

    TForm form;
    TEdit* edit = nullptr;
    std::string formSaw, editSaw;
};

TEST_F(KeyRoute, PreviewSeesEachKeyOnceBeforeTheBox) {
    form.SetKeyPreview(true);
    QTest::keyClicks(edit, "abxy");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    // Return arrives as CR and Escape as 0x1B, after the typed letters.
    EXPECT_EQ(formSaw, "abxy\r\x1b");
    // x is kept from the box by the preview, y by the box's own handler.
    EXPECT_EQ(editSaw, "aby\r\x1b");
    EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(KeyRoute, WithoutPreviewOnlyTheBoxSeesTheKeys) {
    form.SetKeyPreview(false);
    QTest::keyClicks(edit, "axy");
    // With the form's handler out of the way nothing swallows x, so it lands in the text; y is
    // still stopped by the box.
    EXPECT_EQ(formSaw, "");
    EXPECT_EQ(editSaw, "axy");
    EXPECT_EQ(edit->Text(), "ax");
}

TEST(SpeedButtonGroup, OneButtonStaysDownAndRightClicksDoNothing) {
    QWidget panel;
    TSpeedButton a(&panel), b(&panel), other(&panel);
    for (TSpeedButton* button : {&a, &b})
        button->SetGroupIndex(1);
    other.SetGroupIndex(2);
    other.SetDown(true);
    int clicks = 0;
    // A wrong sender would add 100, so the final count of 2 proves both the number of clicks and
    // who sent them.
    a.OnClick = [&](QObject* sender) { clicks += sender == &a ? 1 : 100; };
    a.SetDown(true);
    panel.show();

    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.Down());
    EXPECT_FALSE(a.Down());
    EXPECT_TRUE(other.Down()) << "another group is left alone";
    QTest::mouseClick(&a, Qt::RightButton);
    // Still 0 after a's SetDown(true), its release by the click on b, and the right click: none of
    // these counts as a click on a.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(b.Down());
    QTest::mouseClick(&a, Qt::LeftButton);
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_EQ(clicks, 2) << "a click on the button that is down still counts";
    EXPECT_TRUE(a.Down());
    a.SetDown(false);
    EXPECT_TRUE(a.Down()) << "the group never has all buttons up";
}

TEST(Timer, RunsWhileEnabledAndStopsWhenDisabled) {
    TTimer timer;
    int ticks = 0;
    timer.SetInterval(10);
    timer.OnTimer = [&](QObject*) {
        // The timer is switched off from inside its own handler, at the third tick.
        if (++ticks == 3)
            timer.SetEnabled(false);
    };
    // Setting an interval and a handler does not start it.
    EXPECT_FALSE(timer.Enabled());
    QTest::qWait(50);
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 2000));
    // Six intervals long, enough for a stray fourth tick to show itself.
    QTest::qWait(60);
    EXPECT_EQ(ticks, 3);
}

} // namespace
