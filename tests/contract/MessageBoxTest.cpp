// The error box that catches what leaves an event handler, and the plain message box.
#include "UiDriver.h"

#include <kxr/Application.h>
#include <kxr/Dialogs.h>
#include <kxr/ErrorBox.h>
#include <kxr/Exceptions.h>

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kxr;

namespace {

// Checks what the user sees when an error leaves a handler run by Guarded and when ShowMessage is
// called. Each test starts a box watcher before the call that may open a box, then reads what the
// watcher recorded. Titles are compared with the one SetUp gives the shared Application, so the
// test that asks it to end also resets it.
class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override { Application->SetTitle("KXR Virtual Com Test"); }
    UiDriver& ui = UiDriver::Get();
};

TEST_F(MessageBoxTest, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    struct Case {
        std::function<void()> handler;
        std::string text;
    };
    // The box adds a full stop to the last three texts, but not to the port error's, which keeps
    // its trailing blank. Markup must arrive as literal characters, and a thrown int carries no
    // message of its own.
    const Case cases[] = {
        {[] { throw EAfComPortError("Write data error [requested: 3002, free: 2048] - ComPort "); },
         "Write data error [requested: 3002, free: 2048] - ComPort "},
        {[] { throw EConvertError("'A0' is not a valid integer value"); },
         "'A0' is not a valid integer value."},
        {[] { throw std::runtime_error("<b>plain</b>"); }, "<b>plain</b>."},
        {[] { throw 42; }, "Unknown exception."},
    };
    for (const Case& c : cases) {
        const auto boxes = ui.WatchBoxes();
        Guarded(c.handler); // returns: the program goes on
        ASSERT_EQ(boxes->Boxes().size(), 1u) << c.text;
        const ShownBox& box = boxes->Boxes().front();
        EXPECT_EQ(box.title, "KXR Virtual Com Test");
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, ShownBox::Icon::Stop);
        EXPECT_EQ(box.buttons, 1);
    }
}

TEST_F(MessageBoxTest, QuietHandlerShowsNothing) {
    const auto boxes = ui.WatchBoxes();
    int runs = 0;
    Guarded([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    ui.PumpFor(50);
    EXPECT_TRUE(boxes->Boxes().empty());
}

TEST_F(MessageBoxTest, PlainMessageIsCentredWithTheTitleAndOneButtonWithoutPictures) {
    const auto boxes = ui.WatchBoxes();
    ShowMessage("KXR Virtual Com not found!\r\nsecond line");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    const ShownBox& box = boxes->Boxes().front();
    EXPECT_EQ(box.title, "KXR Virtual Com Test");
    // The CR LF passed in counts as one line break in the recorded text.
    EXPECT_EQ(box.text, "KXR Virtual Com not found!\nsecond line");
    EXPECT_EQ(box.icon, ShownBox::Icon::None);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_FALSE(box.picturesOnButtons);
    const Point screen = ui.Screen().Centre();
    // Horizontal and vertical offsets are summed: 3 and 1 pixels pass, 3 and 2 fail.
    EXPECT_LE(std::abs(box.frame.Centre().x - screen.x) + std::abs(box.frame.Centre().y - screen.y),
              4);
}

TEST_F(MessageBoxTest, NoPlainMessageOpensOnceTheProgramIsAskedToEnd) {
    Application->Terminate();
    // The request may only take effect once messages are handled, so the test pumps until
    // Terminated() reports it.
    ASSERT_TRUE(ui.PumpUntil([] { return Application->Terminated(); }));
    {
        const auto boxes = ui.WatchBoxes();
        ShowMessage("KXR Virtual Com not found!");
        ui.PumpFor(50);
        EXPECT_TRUE(boxes->Boxes().empty());
    }
    ui.ResetApplication();
}

} // namespace
