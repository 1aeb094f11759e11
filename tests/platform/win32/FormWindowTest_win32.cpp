// The form as a window of the system: its icon, its controls when it is enlarged, and the message
// boxes that hold it up (where it shows, its showings and its closing: tests/contract/FormTest).
#include "NativeControl_win32.h"
#include "UiDriver.h"

#include <kxr/Application.h>
#include <kxr/Dialogs.h>
#include <kxr/Edit.h>
#include <kxr/Form.h>
#include <kxr/Label.h>

#include <gtest/gtest.h>
#include <windows.h>

using namespace kxr;

namespace {

class FormWindow : public testing::Test {
protected:
    void SetUp() override { form.SetBounds(0, 0, 889, 476); }
    void TearDown() override { ui.ResetApplication(); }

    static Rect BoundsOf(const TControl& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }
    HWND Window() const { return win32::WindowOf(form); }

    UiDriver& ui = UiDriver::Get();
    TForm form;
};

TEST_F(FormWindow, TheWindowAndItsTaskBarButtonShowTheProgramsIcon) {
    form.Show();
    HICON program = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    ASSERT_NE(program, nullptr) << "this test program carries the console's icon";
    // The task-bar button is the owner's (an owned window has none of its own).
    HWND owner = GetWindow(Window(), GW_OWNER);
    ASSERT_NE(owner, nullptr);
    for (HWND window : {Window(), owner}) {
        const auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
        const auto small = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
        EXPECT_EQ(icon, program) << (window == owner ? "task-bar button" : "window");
        EXPECT_NE(small, nullptr) << (window == owner ? "task-bar button" : "window");
    }
}

TEST_F(FormWindow, EnlargingLeavesTheControlsWhereTheyWere) {
    auto* label = new TLabel(&form);
    label->SetBounds(8, 16, 82, 13);
    label->SetCaption("Searching KXR...");
    auto* edit = new TEdit(&form);
    edit->SetBounds(368, 64, 233, 19);
    form.Show();
    const Rect labelBefore = BoundsOf(*label);
    // Within the 1024 x 768 screen of the tests: the system keeps a window within the screen.
    ui.ResizeWindow(form, 1000, 700);
    EXPECT_EQ(ui.FrameOnScreen(form).width, 1000);
    EXPECT_EQ(ui.FrameOnScreen(form).height, 700);
    EXPECT_EQ(BoundsOf(*label), labelBefore);
    EXPECT_EQ(BoundsOf(*edit), (Rect{368, 64, 233, 19}));
}

TEST_F(FormWindow, TheCloseBoxLeavesTheWindowToItsForm) {
    form.Show();
    ui.PressCloseBox(form);
    EXPECT_TRUE(ui.PumpUntil([] { return Application->Terminated(); }));
    EXPECT_TRUE(IsWindow(Window())) << "the window lives as long as its form";
}

TEST_F(FormWindow, MessageBoxHoldsTheActiveWindowUntilItIsDismissed) {
    form.Show();
    ASSERT_EQ(GetActiveWindow(), Window());
    bool enabledWhileOpen = true;
    const auto boxes = ui.WatchBoxes();
    boxes->whileOpen = [&](const ShownBox&) { enabledWhileOpen = IsWindowEnabled(Window()); };
    ShowMessage("KXR Virtual Com not found!");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_FALSE(enabledWhileOpen);
    EXPECT_TRUE(IsWindowEnabled(Window()));
}

TEST_F(FormWindow, QuitRequestClosesABoxAsItOpens) {
    const auto boxes = ui.WatchBoxes();
    struct Case {
        const char* what;
        bool takenBefore; // the request was already taken when the box was asked for
    };
    for (const Case c : {Case{"request taken", true}, Case{"request still queued", false}}) {
        ui.ResetApplication();
        Application->Terminate();
        if (c.takenBefore)
            Application->ProcessMessages();
        ShowMessage("KXR Virtual Com not found!");
        Application->ProcessMessages();
        EXPECT_TRUE(Application->Terminated()) << c.what;
        EXPECT_TRUE(boxes->Boxes().empty()) << c.what << ": the box waited to be dismissed";
    }
}

} // namespace
