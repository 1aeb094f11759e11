// The device link as the console's window shows it.
#include "WindowLinkScreen.h"

#include "DeviceSearch.h"
#include "UiDriver.h"

#include <kxr/Application.h>
#include <kxr/Edit.h>
#include <kxr/Form.h>
#include <kxr/Label.h>
#include <kxr/Panel.h>
#include <kxr/RichEdit.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

// A window with the console's controls at their places, hidden as before a search.
class WindowLinkScreenTest : public testing::Test {
protected:
    // The controls are hidden before the window is shown, so that the tests see them appear only
    // through the screen under test. The status label is not in the list and stays visible.
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        window.SetBounds(0, 0, 900, 480);
        status.SetBounds(8, 16, 82, 13);
        status.SetCaption("Searching KXR...");
        for (TControl* control : Console())
            control->SetVisible(false);
        edit.SetBounds(368, 64, 233, 19);
        rtf.SetBounds(608, 64, 265, 377);
        window.Show();
    }

    // In the order they must be revealed.
    std::vector<TControl*> Console() {
        // One list serves to hide the controls, to build the screen and to check the result, so a
        // change of order here changes both what is asked for and what is expected.
        return {&edit,   &rtf,       &label2, &label3, &label5,
                &label7, &richEdit1, &label6, &label4, &panel1};
    }

    UiDriver& ui = UiDriver::Get();
    TForm window;
    // Made with `window` as their owner, which is why it is declared before them and why nothing
    // here deletes them.
    TLabel& status = *new TLabel(&window);
    TEdit& edit = *new TEdit(&window);
    TRichEdit& rtf = *new TRichEdit(&window);
    TLabel& label2 = *new TLabel(&window);
    TLabel& label3 = *new TLabel(&window);
    TLabel& label4 = *new TLabel(&window);
    TLabel& label5 = *new TLabel(&window);
    TLabel& label6 = *new TLabel(&window);
    TLabel& label7 = *new TLabel(&window);
    TRichEdit& richEdit1 = *new TRichEdit(&window);
    TPanel& panel1 = *new TPanel(&window);
    // Must stay the last member: its initialiser uses the references above, which have to be bound
    // by then.
    WindowLinkScreen screen{status, Console(), rtf, edit};
};

TEST_F(WindowLinkScreenTest, TheConsoleAppearsInItsOrderWithAnEmptyLogAndTheCommandBoxFocused) {
    // Leaves old text in the hidden log, so that the empty log checked below proves that revealing
    // the console clears it.
    rtf.SetVisible(true);
    rtf.SetSelText("left over");
    rtf.SetVisible(false);
    // The recorder has to exist before the reveal, or the shows would go unnoticed.
    std::unique_ptr<ShowRecorder> order = ui.RecordShows(Console());
    screen.RevealConsole();
    EXPECT_EQ(order->Order(), Console());
    for (TControl* control : Console())
        EXPECT_TRUE(ui.IsShown(*control));
    EXPECT_EQ(ui.ShownText(rtf), u"");
    // The command box is revealed first, yet must hold the focus once all the others have
    // followed.
    EXPECT_TRUE(edit.Focused());
    screen.ShowStatus("KXR found on COM3");
    EXPECT_EQ(ui.ShownCaption(status), u"KXR found on COM3");
}

TEST_F(WindowLinkScreenTest, NotFoundIsAPlainBoxWithTheApplicationTitle) {
    std::unique_ptr<BoxWatcher> boxes = ui.WatchBoxes();
    screen.ShowStatus("");
    // The message is passed with CR LF breaks, while the box text below is compared with plain LF.
    // The line about COM2 follows the fixed message after one blank line.
    screen.ShowNotFound(DeviceSearch::NotFoundMessage + "\r\n\r\nCOM2: no such device");
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    const ShownBox& box = boxes->Boxes().front();
    EXPECT_EQ(box.title, "KXR Virtual Com Test");
    EXPECT_EQ(box.text, "KXR Virtual Com not found!\n"
                        "If the keyboard is configured as a HID Joystick\n"
                        "calibrate and test it in Control Panel/Game devices/KXR/Properties\n"
                        "\n"
                        "COM2: no such device");
    EXPECT_EQ(box.icon, ShownBox::Icon::None);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(ui.ShownCaption(status), u"");
    // Reporting a failed search must not reveal any of the console.
    for (TControl* control : Console())
        EXPECT_FALSE(ui.IsShown(*control));
}

} // namespace
