// The keyboard goes away while the console uses it, and comes back or another one is plugged in.
#include "DeviceLink.h"
#include "MappedPorts.h"
#include "ProcessCpu.h"
#include "UiDriver.h"
#include "Unit1.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Edit.h>
#include <kxr/Label.h>

#include <algorithm>
#include <gtest/gtest.h>

using namespace kxr;

namespace {

// The console found its keyboard on COM3; COM1 is there and silent all along.
class LinkReturn : public testing::Test {
protected:
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        ports.AddPort(1, "");
        ports.AddPort(3, "[Ready]");
        form = std::make_unique<TForm1>();
        form->Show();
        ASSERT_TRUE(ui.PumpUntil([this] { return Status() == "KXR found on COM3"; }, 5000));
    }
    void TearDown() override {
        form.reset();
        ui.ResetApplication();
    }

    std::string Status() const { return form->Label1->Caption(); }
    int TimesOpened(int number) const {
        return static_cast<int>(std::count(ports.Opened().begin(), ports.Opened().end(), number));
    }
    // Unplugs COM3 and waits until the console has noticed.
    void LoseTheKeyboard() {
        ports.Unplug(3);
        ASSERT_TRUE(ui.PumpUntil([this] { return Status() == "KXR lost on COM3"; }, 3000))
            << Status();
    }
    // Types a command and presses Enter, as the user would.
    void Send(const std::string& command) {
        ui.Type(*form->Edit1, command);
        ui.Key(*form->Edit1, NamedKey::Enter);
    }

    UiDriver& ui = UiDriver::Get();
    MappedPorts ports;
    std::unique_ptr<BoxWatcher> boxes = ui.WatchBoxes();
    std::unique_ptr<TForm1> form;
};

TEST_F(LinkReturn, ALostKeyboardIsSaidAtOnceAndCommandsAreRefused) {
    LoseTheKeyboard();
    EXPECT_FALSE(form->ComPort->Active());
    Send("Led+13");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes().front().text, "Write data error [requested: 8, free: 0] - ComPort ");
    EXPECT_EQ(form->Edit1->Text(), "Led+13") << "the refused command stays, to be sent again";
}

TEST_F(LinkReturn, TheKeyboardBackOnItsPortIsProbedAndUsed) {
    LoseTheKeyboard();
    KeyboardPeer& back = ports.AddPort(3, "[Ready]");
    ASSERT_TRUE(ui.PumpUntil([this] { return Status() == "KXR found on COM3"; }, 4000)) << Status();
    back.ClearReceived();
    Send("Buzzer+");
    EXPECT_EQ(back.WaitFor(9), "[Buzzer+]");
    EXPECT_TRUE(boxes->Boxes().empty());
}

TEST_F(LinkReturn, AKeyboardOnANewPortIsTakenAndOldSilentPortsAreLeftAlone) {
    LoseTheKeyboard();
    const int silentBefore = TimesOpened(1);
    KeyboardPeer& other = ports.AddPort(5, "[Ready]");
    ASSERT_TRUE(ui.PumpUntil([this] { return Status() == "KXR found on COM5"; }, 4000)) << Status();
    EXPECT_EQ(TimesOpened(1), silentBefore) << "the silent port was probed again";
    other.ClearReceived();
    Send("Led-Al");
    EXPECT_EQ(other.WaitFor(8), "[Led-Al]");
}

TEST_F(LinkReturn, ANewSilentPortIsProbedOnceAndTheWaitingCostsNothing) {
    LoseTheKeyboard();
    ports.AddPort(6, "");
    ASSERT_TRUE(ui.PumpUntil([this] { return TimesOpened(6) == 1; }, 4000));
    // Several looks at the port list later: still once, and the console slept meanwhile.
    const double cpuBefore = CpuSeconds();
    ui.PumpFor(2500);
    EXPECT_LT(CpuSeconds() - cpuBefore, 0.5) << "busy while waiting for a keyboard";
    EXPECT_EQ(TimesOpened(6), 1);
    EXPECT_EQ(Status(), "KXR lost on COM3");
}

TEST_F(LinkReturn, ASilentPortTheWatchProbedIsLeftClosed) {
    // While the keyboard is away, nothing may stay open on a port that is not its: a typed
    // command would go there, unseen, instead of being refused.
    LoseTheKeyboard();
    KeyboardPeer& silent = ports.AddPort(6, "");
    ASSERT_TRUE(ui.PumpUntil(
        [this] { return TimesOpened(6) == 1 && Status() == "KXR lost on COM3"; }, 4000))
        << Status();
    EXPECT_FALSE(form->ComPort->Active());
    Send("Led+13");
    ASSERT_EQ(boxes->Boxes().size(), 1u) << "the command was taken";
    EXPECT_EQ(boxes->Boxes().front().text, "Write data error [requested: 8, free: 0] - ComPort ");
    EXPECT_EQ(silent.WaitFor(10, std::chrono::milliseconds(200)), "[Status?]");
}

TEST_F(LinkReturn, AKeyboardThatCameBackIsWatchedAgain) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        LoseTheKeyboard();
        ports.AddPort(3, "[Ready]");
        ASSERT_TRUE(ui.PumpUntil([this] { return Status() == "KXR found on COM3"; }, 4000))
            << Status();
    }
}

TEST_F(LinkReturn, APortThatWasSilentIsProbedAgainWhenItComesBack) {
    // A keyboard still starting up is silent; it restarts on the same device and then answers.
    LoseTheKeyboard();
    ports.AddPort(6, "");
    ASSERT_TRUE(ui.PumpUntil(
        [this] { return TimesOpened(6) == 1 && Status() == "KXR lost on COM3"; }, 4000));
    const int reads = ports.ListReads();
    ports.Unlist(6);
    // The watch is told, and its look finds it gone.
    ASSERT_TRUE(ui.PumpUntil([&] { return ports.ListReads() > reads; }, 3000));
    EXPECT_EQ(TimesOpened(6), 1);
    ports.Reanswer(6, "[Ready]");
    ports.Relist(6);
    ASSERT_TRUE(ui.PumpUntil([this] { return Status() == "KXR found on COM6"; }, 4000)) << Status();
    EXPECT_EQ(TimesOpened(6), 2);
}

TEST_F(LinkReturn, APortListThatFailsIsShownOnceAndTheWatchGoesOn) {
    // The port list cannot be read for a while (a registry value that cannot be read): the
    // user is told once, however many looks fail meanwhile, and once the list reads again the
    // keyboard is found as before.
    LoseTheKeyboard();
    ports.FailNameReads(); // COM1's name, listed all along
    // Dead ports plugged one after another give the watch reasons to look, each look failing.
    const int readsBefore = ports.ListReads();
    for (int n = 10; n < 13; ++n) {
        ports.AddDeadPort(n);
        const int reads = ports.ListReads();
        ASSERT_TRUE(ui.PumpUntil([&] { return ports.ListReads() > reads; }, 3000))
            << "no look after COM" << n << " came";
    }
    EXPECT_GE(ports.ListReads() - readsBefore, 3);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes().front().text, "Failed to get data for '\\Device\\Serial0'");
    EXPECT_EQ(Status(), "KXR lost on COM3");
    // The list reads again; the keyboard comes back.
    ports.Unlist(1);
    ports.AddPort(3, "[Ready]");
    EXPECT_TRUE(ui.PumpUntil([this] { return Status() == "KXR found on COM3"; }, 4000))
        << Status();
    EXPECT_EQ(boxes->Boxes().size(), 1u);
}

} // namespace
