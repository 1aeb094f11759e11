// The other end goes away while the port is open; and what an idle open port costs.
#include "PortFixture_win32.h"
#include "UiWait_win32.h"

#include <kxr/Application.h>
#include <kxr/Exceptions.h>

#include <cstdio>
#include <windows.h>

namespace kxr::linetest {
namespace {

using ComPortLineLost = PortFixture;

// An idle port sleeps: measured at 0-0.7 % of one core under Wine, while a reader that wakes
// every millisecond to look costs over 4 % (and one that waits on WaitCommEvent under Wine
// about 76 %). What the wine server spends on our waits is not counted here.
constexpr double IdlePercentLimit = 2.0;

// Percent of one core that this process used over `ms`, the user-interface thread waiting for
// messages meanwhile (and handling any).
double CpuPercentOver(unsigned ms) {
    FILETIME created, exited, kernel0, user0, kernel1, user1;
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel0, &user0);
    const double started = UiWait::NowMs();
    UiWait::PumpFor(ms);
    const double wall = UiWait::NowMs() - started;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel1, &user1);
    const double busyMs =
        static_cast<double>(ticks(kernel1) - ticks(kernel0) + ticks(user1) - ticks(user0)) / 1e4;
    return 100.0 * busyMs / wall;
}

TEST_F(ComPortLineLost, AnIdleOpenPortUsesNoProcessorTime) {
    const double percent = CpuPercentOver(3000);
    std::printf("[ measure  ] idle open port: %.2f %% of one core over 3 s\n", percent);
    EXPECT_LT(percent, IdlePercentLimit);
    // Still listening after all that quiet.
    peer->Write(0, "[Ready]");
    ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder->bytes.size() >= 7; }, 5000));
}

TEST_F(ComPortLineLost, AHangUpLetsThePortGoAndIsReportedOnce) {
    int lostCalls = 0;
    bool activeInHandler = true;
    port.OnLineLost = [&](TObject* sender) {
        ++lostCalls;
        activeInHandler = port.Active();
        EXPECT_EQ(sender, &port);
    };
    // What came before the hang-up is still delivered.
    peer->Write(0, "[last]");
    ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder->bytes.size() >= 6; }, 5000));
    EXPECT_EQ(recorder->bytes, "[last]");

    peer->HangUp(0);
    ASSERT_TRUE(UiWait::UntilMessageWaits(5000)) << "the loss was never handed over";
    // Before any message is handled the port already counts as closed.
    EXPECT_FALSE(port.Active());
    EXPECT_FALSE(port.DTR());
    EXPECT_FALSE(port.RTS());
    EXPECT_EQ(port.OutFree(), 0);
    try {
        port.WriteString("[Status?]");
        ADD_FAILURE() << "a lost port took a write";
    } catch (const EAfComPortError& e) {
        EXPECT_EQ(e.Message(), "Write data error [requested: 9, free: 0] - ComPort ");
    }
    EXPECT_EQ(lostCalls, 0) << "reported outside the message loop";

    Application->ProcessMessages();
    EXPECT_EQ(lostCalls, 1);
    EXPECT_FALSE(activeInHandler);

    const double percent = CpuPercentOver(2000);
    std::printf("[ measure  ] after the hang-up: %.2f %% of one core over 2 s\n", percent);
    EXPECT_LT(percent, IdlePercentLimit);
    EXPECT_EQ(lostCalls, 1) << "reported more than once";
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_NO_THROW(port.Close());
    EXPECT_NO_THROW(port.PurgeRx());

    // The keyboard comes back: the same port opens on it.
    peer->Open(0);
    port.Open();
    ASSERT_TRUE(port.Active());
    EXPECT_TRUE(port.DTR());
    EXPECT_TRUE(port.RTS());
    port.WriteString("[Status?]");
    EXPECT_EQ(peer->Read(0, 9, 5000), "[Status?]");
}

TEST_F(ComPortLineLost, CloseBeforeTheLossIsHandledReportsNothing) {
    int lostCalls = 0;
    port.OnLineLost = [&](TObject*) { ++lostCalls; };
    peer->HangUp(0);
    ASSERT_TRUE(UiWait::UntilMessageWaits(5000));
    port.Close();
    UiWait::PumpFor(300);
    EXPECT_EQ(lostCalls, 0);
    EXPECT_FALSE(port.Active());
}

} // namespace
} // namespace kxr::linetest
