// Both consoles on an X display, driven through X as a user would while their keyboard floods
// the line: the Windows console under Wine, and the Qt console beside it. A command typed and
// sent with Enter reaches the keyboard before the console has read a second's worth more of
// the flood, and Escape closes the window before half a second's worth: the user's input comes
// first, whatever keeps coming on the line. The measure is what the console read of the flood
// meanwhile, against how fast it was reading it just before, not the time on the clock, so
// that a busy machine, which slows both alike, does not decide; the times are printed beside.
//
// Runs in the Windows stage of ./dev test, which sets the scene (KXR_WINE_CONSOLE, KXR_WINE,
// KXR_WINE_RUNTIME, KXR_WINE_COM: see ConsoleUnderWineTest.cpp); skipped elsewhere.
#include "ChildProcess.h"
#include "ConsolePlaces.h"
#include "E2eEnvironment.h"
#include "FloodingKeyboard.h"
#include "XWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using namespace console_places;
using Clock = std::chrono::steady_clock;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

enum class Backend { Wine, Qt };

std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Wine ? "Wine" : "Qt";
}

// The flood outlasts what the test does with it on any console here: the Windows console under
// Wine reads about 0.1-0.3 MB a second of it, the Qt console a few MB.
constexpr std::size_t kFlood = std::size_t{64} << 20;
// A console that serves its user first reads a block or two (4 kB each) between a key and its
// handling; one that serves the line first reads on for seconds. Below this the pace of reading
// says nothing.
constexpr std::size_t kServedWithinAtLeast = 64 * 1024;

class ConsoleInAFlood : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        const std::string console = Env("KXR_WINE_CONSOLE");
        const std::string wine = Env("KXR_WINE");
        runtime_ = Env("KXR_WINE_RUNTIME");
        const std::string com = Env("KXR_WINE_COM");
        if (console.empty() || wine.empty() || runtime_.empty() || com.empty())
            GTEST_SKIP() << "only in the Windows stage of ./dev test";
        keyboard_ = std::make_unique<FloodingKeyboard>(runtime_ + "/kxr-com", std::stoi(com));
        if (GetParam() == Backend::Wine) {
            log_ = runtime_ + "/console-flood.log";
            // Wine's programs write to a file: through a pipe, Wine's own processes would hold
            // it.
            program_ = std::make_unique<ChildProcess>(
                "/bin/sh", std::vector<std::string>{"-c", "exec \"$0\" \"$1\" >\"$2\" 2>&1", wine,
                                                    console, log_});
            client_ = kWineClient;
        } else {
            // The Qt console sees the same links folder, and no other port.
            program_ = std::make_unique<ChildProcess>(
                E2eEnvironment::ConsoleBinary(), std::vector<std::string>{},
                ChildProcess::Env{{"QT_QPA_PLATFORM", "xcb"},
                                  {"XDG_RUNTIME_DIR", runtime_},
                                  {"KXR_PORTMAP_LINKS_ONLY", "1"}});
        }
        window_ = x_windows::Find(kWindowName, *program_, 60s);
        ASSERT_FALSE(window_.empty()) << x_windows::NoWindow(*program_, log_);
        ASSERT_TRUE(keyboard_->WaitCommand("[Status?]", 60s)) << keyboard_->Received();
    }

    void TearDown() override {
        if (program_)
            program_->Terminate();
        keyboard_.reset();
    }

    void Click(Point place) {
        ASSERT_TRUE(x_windows::Click(window_, client_.x + place.x, client_.y + place.y));
    }
    void Xdotool(const std::vector<std::string>& args) {
        std::string out;
        ASSERT_TRUE(x_windows::Xdotool(args, &out)) << out;
    }
    bool WindowShown() {
        std::string out;
        return x_windows::Xdotool({"search", "--onlyvisible", "--name", kWindowName}, &out) &&
               !out.empty();
    }

    static constexpr const char* kWindowName = "^KXR Virtual Com Test 0\\.80$";
    std::string runtime_, window_;
    std::string log_; // the Windows console's output (empty for the Qt one, whose output is piped)
    Point client_{0, 0};
    std::unique_ptr<FloodingKeyboard> keyboard_;
    std::unique_ptr<ChildProcess> program_;
};

TEST_P(ConsoleInAFlood, ATypedCommandAndEscapeComeBeforeTheLine) {
    // The controls show once the probe's wait is over, which only the first command that gets
    // through tells from outside: clicked until it does.
    bool through = false;
    for (int attempt = 0; attempt < 20 && !through; ++attempt) {
        Click(CommandRow(14)); // [Led+#] with key 13
        through = keyboard_->WaitCommand("[Led+13]", 500ms).has_value();
    }
    ASSERT_TRUE(through) << keyboard_->Received();

    keyboard_->StartFlood(kFlood);
    ASSERT_TRUE(keyboard_->WaitFloodTaken(256 * 1024, 60s)) << "the console does not read the flood";
    // A second of the flood, to know how fast this console reads it.
    const std::size_t paceFrom = keyboard_->FloodTaken();
    std::this_thread::sleep_for(1s);
    const std::size_t perSecond = keyboard_->FloodTaken() - paceFrom;
    std::printf("The console reads the flood at %zu bytes a second\n", perSecond);
    Click(kCommandBox);
    Xdotool({"type", "--delay", "20", "Buzzer+"});
    const std::size_t beforeEnter = keyboard_->FloodTaken();
    const Clock::time_point enter = Clock::now();
    Xdotool({"key", "Return"});
    // Waited for while the flood lasts; Escape is tried whatever came of it.
    const auto command = keyboard_->WaitCommand("[Buzzer+]", 60s);
    if (command) {
        const std::size_t readForCommand = command->floodTaken - beforeEnter;
        std::printf("Enter to [Buzzer+] at the keyboard: %lld ms, %zu bytes of the flood read "
                    "meanwhile\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(command->at - enter)
                            .count()),
                    readForCommand);
        EXPECT_LE(readForCommand, std::max(kServedWithinAtLeast, perSecond));
    } else {
        ADD_FAILURE() << "no [Buzzer+] within 60 s of Enter, with " << keyboard_->FloodTaken()
                      << " bytes of the flood read, " << beforeEnter
                      << " of them before Enter; received: " << keyboard_->Received();
    }

    const std::size_t beforeEscape = keyboard_->FloodTaken();
    const Clock::time_point escape = Clock::now();
    Xdotool({"key", "Escape"});
    bool shown = true;
    while (shown && Clock::now() - escape < 120s)
        shown = WindowShown();
    const std::size_t readForEscape = keyboard_->FloodTaken() - beforeEscape;
    std::printf("Escape to the window gone: %lld ms, %zu bytes of the flood read meanwhile\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           Clock::now() - escape)
                                           .count()),
                readForEscape);
    EXPECT_FALSE(shown) << "Escape did not close the window";
    EXPECT_LE(readForEscape, std::max(kServedWithinAtLeast, perSecond / 2));
    EXPECT_LT(keyboard_->FloodTaken(), kFlood) << "the flood was over before the console served "
                                                  "its user: the figures above say nothing";
    EXPECT_EQ(program_->WaitForExit(30s), 0) << "the console did not end after Escape";
}

INSTANTIATE_TEST_SUITE_P(UnderX, ConsoleInAFlood, testing::Values(Backend::Wine, Backend::Qt),
                         BackendName);

} // namespace
