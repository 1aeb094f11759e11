// The Windows console, kxr-vcom-test.exe, under Wine on a virtual display: it finds the keyboard
// emulator on a COM port that Wine maps to the emulator's link, and a user's clicks, typing and
// Escape, sent through X, reach it. The Windows stage of ./dev test sets the scene and runs this
// with KXR_WINE_CONSOLE (the program), KXR_WINE (wine64), KXR_WINE_RUNTIME (the runtime folder
// whose links folder Wine maps) and KXR_WINE_COM (the mapped port's number); without them it is
// skipped.
#include "ChildProcess.h"
#include "ConsolePlaces.h"
#include "E2eEnvironment.h"
#include "XWindows.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

using namespace std::chrono_literals;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

using namespace console_places;

class ConsoleUnderWine : public testing::Test {
protected:
    void SetUp() override {
        console_ = Env("KXR_WINE_CONSOLE");
        wine_ = Env("KXR_WINE");
        runtime_ = Env("KXR_WINE_RUNTIME");
        com_ = Env("KXR_WINE_COM");
        if (console_.empty() || wine_.empty() || runtime_.empty() || com_.empty())
            GTEST_SKIP() << "only in the Windows stage of ./dev test";
        StartKeyboard();
        // Wine's programs write to a file: through a pipe, Wine's own processes would hold it.
        const std::string log = runtime_ + "/console.log";
        program_ = std::make_unique<ChildProcess>(
            "/bin/sh", std::vector<std::string>{"-c", "exec \"$0\" \"$1\" >\"$2\" 2>&1", wine_,
                                                console_, log});
        window_ = x_windows::Find("^KXR Virtual Com Test 0\\.80$", *program_, 60s);
        ASSERT_FALSE(window_.empty()) << x_windows::NoWindow(*program_, log);
        ASSERT_TRUE(sim_->WaitForOutput("tx [Ready]", 30s)) << sim_->Output();
    }

    void TearDown() override {
        if (program_)
            program_->Terminate();
        if (sim_)
            sim_->Terminate();
    }

    // The emulator on the mapped port, its link made.
    void StartKeyboard() {
        sim_ = std::make_unique<ChildProcess>(
            E2eEnvironment::SimBinary(), std::vector<std::string>{"--com", com_},
            ChildProcess::Env{{"XDG_RUNTIME_DIR", runtime_}, {"KXR_PORTMAP_LINKS_ONLY", "1"}});
        ASSERT_TRUE(sim_->WaitForOutput("keyboard on COM" + com_, 10s)) << sim_->Output();
    }

    // Whether a message box of the console is on the screen: a window with the application's
    // title that has a size (the application's own window of that name has none).
    bool BoxShown() {
        std::string found;
        if (!x_windows::Xdotool({"search", "--onlyvisible", "--name", "^KXR Virtual Com Test$"},
                                &found))
            return false;
        std::istringstream windows(found);
        for (std::string window; std::getline(windows, window);) {
            std::string geometry;
            if (x_windows::Xdotool({"getwindowgeometry", "--shell", window}, &geometry) &&
                geometry.find("WIDTH=1\n") == std::string::npos)
                return true;
        }
        return false;
    }
    // Waits until the box is `shown` (or gone) or `limit` passes.
    bool WaitForBox(bool shown, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (BoxShown() != shown) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            program_->Gather(100ms);
        }
        return true;
    }

    void Xdotool(const std::vector<std::string>& args) {
        std::string out;
        ASSERT_TRUE(x_windows::Xdotool(args, &out)) << out;
    }
    // A left click at `place` of the window's client area.
    void Click(Point place) {
        ASSERT_TRUE(x_windows::Click(window_, kWineClient.x + place.x, kWineClient.y + place.y));
    }
    // The emulator received `frame` (for the `nth` time) within `limit`.
    bool Received(const std::string& frame, int nth = 1, std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (sim_->Count("rx " + frame) < nth && std::chrono::steady_clock::now() < end)
            sim_->Gather(100ms);
        return sim_->Count("rx " + frame) >= nth;
    }
    // The console shows its controls once its probe's wait is over, which only the first
    // command that gets through tells from outside: click until it does.
    bool ClickUntilReceived(Point place, const std::string& frame) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            Click(place);
            if (Received(frame, 1, 500ms))
                return true;
        }
        return false;
    }

    std::string console_, wine_, runtime_, com_, window_;
    std::unique_ptr<ChildProcess> sim_;
    std::unique_ptr<ChildProcess> program_;
};

TEST_F(ConsoleUnderWine, FindsTheEmulatorAndEveryControlReachesIt) {
    ASSERT_TRUE(ClickUntilReceived(CommandRow(14), "[Led+13]")) // [Led+#] with key 13
        << sim_->Output();
    Click(KeyButton(4, 3)); // key 45
    Click(CommandRow(16));  // [Led/#]
    EXPECT_TRUE(Received("[Led/45]")) << sim_->Output();

    Click(kCommandBox);
    Xdotool({"type", "--delay", "20", "Buzzer/"});
    Xdotool({"key", "Return"});
    EXPECT_TRUE(Received("[Buzzer/]")) << sim_->Output();

    Click(kFirmwareLabel);
    EXPECT_TRUE(Received("[Firmware?]")) << sim_->Output();
    Click(kSerialLabel);
    EXPECT_TRUE(Received("[SerialNo?]")) << sim_->Output();

    Xdotool({"key", "Escape"});
    EXPECT_EQ(program_->WaitForExit(20s), 0) << "Escape did not end the console";
    // Nothing went out that the user did not send: the probe, three commands, two queries. The
    // first command went as often as it was clicked before it got through (a click retried
    // after a slow one sends it again).
    sim_->Gather(200ms);
    const int first = sim_->Count("rx [Led+13]");
    EXPECT_GE(first, 1) << sim_->Output();
    EXPECT_EQ(sim_->Count("rx ") - first, 5) << sim_->Output();
}

TEST_F(ConsoleUnderWine, AKeyboardPluggedBackIsFoundByTheLookEveryFewSeconds) {
    // Wine tells of none of the ports it maps: the emulator ended and started again on the same
    // port is found by the console's look every 5 s, and the console works with it again.
    ASSERT_TRUE(ClickUntilReceived(CommandRow(14), "[Led+13]")) << sim_->Output();
    sim_->Terminate();
    sim_ = std::make_unique<ChildProcess>(
        E2eEnvironment::SimBinary(), std::vector<std::string>{"--com", com_},
        ChildProcess::Env{{"XDG_RUNTIME_DIR", runtime_}, {"KXR_PORTMAP_LINKS_ONLY", "1"}});
    ASSERT_TRUE(sim_->WaitForOutput("keyboard on COM" + com_, 10s)) << sim_->Output();
    // The look every 5 s, its probe and a margin for a loaded machine.
    ASSERT_TRUE(sim_->WaitForOutput("tx [Ready]", 12s)) << sim_->Output();
    EXPECT_TRUE(ClickUntilReceived(CommandRow(14), "[Led+13]")) << sim_->Output();
}

// The send error box has the keyboard, as Windows gives it: Return closes it, and the command
// box has the keyboard again.
TEST_F(ConsoleUnderWine, ReturnClosesTheSendErrorBoxAndTheCommandBoxHasTheKeyboardAgain) {
    ASSERT_TRUE(ClickUntilReceived(CommandRow(17), "[Led+Al]")) << sim_->Output();
    // The keyboard goes away: the command typed now is refused, and stays in the box.
    sim_->Terminate();
    sim_.reset();
    Click(kCommandBox);
    Xdotool({"type", "--delay", "20", "Buzzer+"});
    Xdotool({"key", "Return"});
    ASSERT_TRUE(WaitForBox(true, 10s)) << "no send error box";
    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitForBox(false, 10s)) << "Return left the box open";
    // The keyboard is back (the console probes it again); the next Return sends the command.
    StartKeyboard();
    ASSERT_TRUE(sim_->WaitForOutput("tx [Ready]", 30s)) << sim_->Output();
    Xdotool({"key", "Return"});
    EXPECT_TRUE(Received("[Buzzer+]")) << sim_->Output();
}

} // namespace
