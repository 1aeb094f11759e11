// The form's key preview and the edit box's key handler, the speed buttons' group, the timer.
#include "UiDriver.h"

#include <kxr/Edit.h>
#include <kxr/Form.h>
#include <kxr/Panel.h>
#include <kxr/SpeedButton.h>
#include <kxr/Timer.h>

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace kxr;

namespace {

// A form with one edit box in it, both noting the characters they are shown.
class KeyRoute : public testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 300, 100);
        edit = new TEdit(&form);
        edit->SetBounds(10, 10, 200, 19);
        form.OnKeyPress = [this](TObject*, char& key) {
            formSaw += key;
            if (key == 'x')
                key = 0;
        };
        edit->OnKeyPress = [this](TObject*, char& key) {
            editSaw += key;
            if (key == 'y')
                key = 0;
        };
        form.Show();
        edit->SetFocus();
    }

    UiDriver& ui = UiDriver::Get();
    TForm form;
    TEdit* edit = nullptr;
    std::string formSaw, editSaw;
};

TEST_F(KeyRoute, PreviewSeesEachKeyOnceBeforeTheBox) {
    form.SetKeyPreview(true);
    ui.Type(*edit, "abxy");
    ui.Key(*edit, NamedKey::Enter);
    ui.Key(*edit, NamedKey::Escape);
    EXPECT_EQ(formSaw, "abxy\r\x1b");
    // x is kept from the box by the preview, y by the box's own handler.
    EXPECT_EQ(editSaw, "aby\r\x1b");
    EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(KeyRoute, WithoutPreviewOnlyTheBoxSeesTheKeys) {
    form.SetKeyPreview(false);
    ui.Type(*edit, "axy");
    EXPECT_EQ(formSaw, "");
    EXPECT_EQ(editSaw, "axy");
    EXPECT_EQ(edit->Text(), "ax");
}

// Ctrl+A selects the box's whole text, and its character types nothing; Alt with a character key
// types nothing (it is a menu key) and no handler sees it.
TEST_F(KeyRoute, CtrlASelectsTheWholeTextAndAltWithAKeyTypesNothing) {
    form.SetKeyPreview(false);
    const struct {
        const char* key;
        unsigned modifiers;
        const char* left; // after the key and then "z"
        const char* saw;  // by the box's handler
    } cases[] = {
        {"a", Ctrl, "z", "\x01z"},
        {"q", Alt, "abcz", "z"},
        {"a", Alt, "abcz", "z"},
        {"q", NoModifier, "abcqz", "qz"},
    };
    for (const auto& c : cases) {
        edit->SetText("");
        ui.Type(*edit, "abc");
        editSaw.clear();
        ui.Type(*edit, c.key, c.modifiers);
        ui.Type(*edit, "z");
        EXPECT_EQ(edit->Text(), c.left) << c.key << " with " << c.modifiers;
        EXPECT_EQ(editSaw, c.saw) << c.key << " with " << c.modifiers;
    }
}

// Keys typed in one burst, faster than the box takes them (typed ahead while the program waits
// for a reply, or by a scanner): a key that types no text acts only once the characters typed
// before it are in the box, and a handler that reads the box at such a key reads them too.
TEST_F(KeyRoute, InABurstAKeyThatTypesNoTextActsAfterTheCharactersBeforeIt) {
    form.SetKeyPreview(false);
    const struct {
        std::string typed;
        std::string left;
    } cases[] = {
        {"abc\b", "ab"},
        {"abc\001x", "x"}, // Ctrl+A selects what is there, x types over it
        {"ab\bc\b\bd", "d"},
        {"abc\r", "abc"},
    };
    std::string atEnter;
    edit->OnKeyPress = [&](TObject*, char& key) {
        editSaw += key;
        if (key == '\r')
            atEnter = edit->Text();
    };
    for (const auto& c : cases) {
        edit->SetText("");
        editSaw.clear();
        ui.TypeAhead(*edit, c.typed);
        // Until the box's handler has seen the last key (every key before it is then taken).
        ASSERT_TRUE(ui.PumpUntil([&] {
            return !editSaw.empty() && editSaw.back() == c.typed.back();
        })) << testing::PrintToString(c.typed);
        EXPECT_EQ(edit->Text(), c.left) << testing::PrintToString(c.typed);
    }
    EXPECT_EQ(atEnter, "abc");
}

class SpeedButtonGroup : public testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 300, 100);
        panel = new TPanel(&form);
        panel->SetBounds(0, 0, 200, 60);
        for (TSpeedButton** b : {&a, &b2, &other}) {
            *b = new TSpeedButton(panel);
            (*b)->SetGroupIndex(1);
        }
        a->SetBounds(8, 8, 23, 22);
        b2->SetBounds(32, 8, 23, 22);
        other->SetBounds(56, 8, 23, 22);
        other->SetGroupIndex(2);
        other->SetDown(true);
        a->SetDown(true);
        form.Show();
    }

    UiDriver& ui = UiDriver::Get();
    TForm form;
    TPanel* panel = nullptr;
    TSpeedButton* a = nullptr;
    TSpeedButton* b2 = nullptr;
    TSpeedButton* other = nullptr;
};

TEST_F(SpeedButtonGroup, OneButtonStaysDownAndRightClicksDoNothing) {
    int clicks = 0;
    a->OnClick = [&](TObject* sender) { clicks += sender == a ? 1 : 100; };

    ui.Click(*b2);
    EXPECT_TRUE(b2->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(ui.ShownDown(*b2));
    EXPECT_FALSE(ui.ShownDown(*a));
    EXPECT_TRUE(other->Down()) << "another group is left alone";
    ui.Click(*a, Button::Right);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(b2->Down());
    ui.Click(*a);
    ui.Click(*a);
    EXPECT_EQ(clicks, 2) << "a click on the button that is down still counts";
    EXPECT_TRUE(a->Down());
    EXPECT_TRUE(ui.ShownDown(*a));
    a->SetDown(false);
    EXPECT_TRUE(a->Down()) << "the group never has all buttons up";
}

// A click is a left press on the button and its release on it; a quick second click is a click.
TEST_F(SpeedButtonGroup, AClickIsALeftPressAndReleaseOnTheButton) {
    int clicks = 0;
    b2->OnClick = [&](TObject*) { ++clicks; };
    const Point inside{5, 5};
    const struct {
        const char* what;
        std::function<void()> act;
        int clicks;
    } cases[] = {
        {"left click", [&] { ui.Click(*b2, inside); }, 1},
        {"middle click", [&] { ui.Click(*b2, inside, Button::Middle); }, 0},
        {"released elsewhere",
         [&] {
             ui.Drag(*b2, inside, {-40, 200});
         },
         0},
        {"double click", [&] { ui.DoubleClick(*b2, inside); }, 2},
    };
    for (const auto& c : cases) {
        clicks = 0;
        a->SetDown(true);
        c.act();
        EXPECT_EQ(clicks, c.clicks) << c.what;
        EXPECT_EQ(b2->Down(), c.clicks > 0) << c.what;
        EXPECT_EQ(ui.ShownDown(*b2), c.clicks > 0) << c.what;
    }
}

TEST_F(SpeedButtonGroup, AllowAllUpLetsAClickReleaseTheButtonThatIsDown) {
    a->SetAllowAllUp(true);
    b2->SetAllowAllUp(true);
    ui.Click(*a);
    EXPECT_FALSE(a->Down());
    EXPECT_FALSE(b2->Down());
    EXPECT_FALSE(ui.ShownDown(*a));
}

TEST(Timer, RunsWhileEnabledAndStopsWhenDisabled) {
    UiDriver& ui = UiDriver::Get();
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        if (++ticks == 3)
            timer.SetEnabled(false);
    };
    EXPECT_FALSE(timer.Enabled());
    ui.PumpFor(50);
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(ui.PumpUntil([&] { return ticks >= 3; }));
    ui.PumpFor(60);
    EXPECT_EQ(ticks, 3);
}

} // namespace
