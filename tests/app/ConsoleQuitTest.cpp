// Escape and the close box at each stage of the program, in the program's own main loop.
#include "MappedPorts.h"
#include "UiDriver.h"
#include "Unit1.h"

#include <kxr/Application.h>
#include <kxr/Edit.h>
#include <kxr/Label.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

class ConsoleQuit : public testing::Test {
protected:
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        ASSERT_FALSE(Application->Terminated());
        form = std::make_unique<TForm1>();
        Form1 = form.get();
    }
    void TearDown() override {
        Form1 = nullptr;
        form.reset();
        // The end of the program, once asked for, stays asked for: the next test is a new run.
        ui.ResetApplication();
    }

    // The program's main loop, from showing the window to its end; a loop that does not end
    // within `limit` returns 99.
    int RunProgram(int limit = 10000) {
        form->Show();
        ui.EndLoopAfter(limit);
        return Application->Run();
    }

    // `action` is due as the search opens its first port, and runs when that probe handles
    // messages after its wait.
    void DuringTheFirstProbe(std::function<void()> action) {
        ports.OnOpen([this, action](int) {
            if (ports.Opened().size() == 1)
                ui.After(0, action);
        });
    }

    UiDriver& ui = UiDriver::Get();
    MappedPorts ports;
    std::unique_ptr<BoxWatcher> boxes = ui.WatchBoxes();
    std::unique_ptr<TForm1> form;
};

TEST_F(ConsoleQuit, EscapeWhileWaitingEndsTheProgramBeforeAnySearch) {
    ports.AddPort(3, "[Ready]");
    ui.After(0, [this] { ui.Key(*form, NamedKey::Escape); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(ports.Opened().empty());
    EXPECT_EQ(form->Label1->Caption(), "Searching KXR...");
}

TEST_F(ConsoleQuit, ClosingTheWindowEndsTheProgram) {
    ports.AddPort(3, "[Ready]");
    ui.After(0, [this] { form->Close(); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(ConsoleQuit, ClosingTheWindowDuringTheSearchClosesTheNotFoundBoxByItself) {
    ports.AddPort(1, "");
    DuringTheFirstProbe([this] { form->Close(); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ports.Opened(), std::vector<int>{1});
    EXPECT_TRUE(boxes->Boxes().empty());
}

TEST_F(ConsoleQuit, EscapeDuringTheSearchLetsItFinishAndClosesTheNotFoundBoxByItself) {
    KeyboardPeer& first = ports.AddPort(1, "");
    KeyboardPeer& second = ports.AddPort(2, "");
    DuringTheFirstProbe([this] { ui.Key(*form, NamedKey::Escape); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 2}));
    EXPECT_EQ(second.Received(), "[Status?]");
    EXPECT_EQ(first.Received(), "[Status?]");
    EXPECT_EQ(form->Label1->Caption(), "");
    EXPECT_TRUE(boxes->Boxes().empty()) << "the not-found box waited for the user";
}

TEST_F(ConsoleQuit, EscapeAfterTheNotFoundBoxEndsTheProgram) {
    boxes->whileOpen = [this](const ShownBox&) {
        ui.After(20, [this] { ui.Key(*form, NamedKey::Escape); });
    };
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(form->Label1->Caption(), "");
}

TEST_F(ConsoleQuit, EscapeInTheCommandBoxEndsTheProgramAndSendsNothing) {
    KeyboardPeer& keyboard = ports.AddPort(3, "[Ready]");
    form->Show();
    ASSERT_TRUE(
        ui.PumpUntil([this] { return form->Label1->Caption() == "KXR found on COM3"; }, 5000));
    keyboard.ClearReceived();
    ui.Type(*form->Edit1, "Led+13");
    ui.Key(*form->Edit1, NamedKey::Escape);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(form->Edit1->Text(), "Led+13");
    // The line keeps its order: what goes out now arrives alone if Escape sent nothing.
    form->TxComando("Date?");
    EXPECT_EQ(keyboard.WaitFor(7), "[Date?]");
}

} // namespace
