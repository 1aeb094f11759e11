// A form as the console's window relies on it: where it first shows, its showings, and the end
// of the program when it is closed.
#include "UiDriver.h"

#include <kxr/Application.h>
#include <kxr/Form.h>

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace kxr;

namespace {

class FormTest : public testing::Test {
protected:
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        form.SetCaption("KXR Virtual Com Test 0.80");
        form.SetBounds(0, 0, 889, 476);
    }
    void TearDown() override { ui.ResetApplication(); }

    static Rect BoundsOf(const TControl& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }

    UiDriver& ui = UiDriver::Get();
    TForm form;
};

TEST_F(FormTest, OuterFrameHasTheSizeAndIsCentredOnlyWhenFirstShown) {
    form.SetPosition(TPosition::poScreenCenter);
    form.Show();
    const Rect frame = ui.FrameOnScreen(form);
    EXPECT_EQ(frame.width, 889);
    EXPECT_EQ(frame.height, 476);
    EXPECT_EQ(BoundsOf(form), frame);
    const Point centre = ui.Screen().Centre(); // the whole screen, panels included
    EXPECT_LE(std::abs(frame.Centre().x - centre.x) + std::abs(frame.Centre().y - centre.y), 4);
    EXPECT_EQ(ui.WindowCaption(form), "KXR Virtual Com Test 0.80");
    EXPECT_EQ(ui.TaskBarName(form), "KXR Virtual Com Test") << "the application title";

    // Placed where it is told from now on, also when shown again.
    form.SetBounds(10, 20, 889, 476);
    form.SetVisible(false);
    form.Show();
    EXPECT_EQ(ui.FrameOnScreen(form), (Rect{10, 20, 889, 476}));
}

TEST_F(FormTest, OnShowRunsAtEveryShowing) {
    int shows = 0;
    form.OnShow = [&](TObject* sender) {
        EXPECT_EQ(sender, &form);
        ++shows;
    };
    form.Show();
    EXPECT_EQ(shows, 1);
    form.Show(); // already on the screen: no new showing
    EXPECT_EQ(shows, 1);
    form.SetVisible(false);
    EXPECT_FALSE(ui.IsShown(form));
    form.Show();
    EXPECT_EQ(shows, 2);
}

// Closed by the program or by the user, the window goes out of sight at once and the program is
// asked to end; the request is a message, seen by whatever handles messages next.
TEST_F(FormTest, ClosingHidesTheWindowAndEndsTheProgram) {
    struct Case {
        const char* how;
        std::function<void(TForm&)> close;
    };
    const Case cases[] = {
        {"Close", [](TForm& f) { f.Close(); }},
        {"the close box", [this](TForm& f) { ui.PressCloseBox(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ui.ResetApplication();
        form.Show();
        ASSERT_TRUE(ui.IsShown(form));
        c.close(form);
        EXPECT_FALSE(ui.IsShown(form));
        EXPECT_FALSE(form.Visible());
        EXPECT_TRUE(ui.PumpUntil([] { return Application->Terminated(); }));
    }
}

} // namespace
