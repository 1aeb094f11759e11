// The watch in a program without windows (kxr-check's application object), waited on as a
// station waits for one keyboard after another: Wait, then handle messages until the link is
// connected; the unit pulled, the link is lost and the next one is taken the same way. The
// message loop sleeps until the system's word or the safety look wakes it.
#include "DeviceExchange.h"
#include "DeviceLink.h"
#include "MappedPorts.h"
#include "RecordingScreen.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/InterruptNotice.h>
#include <kxr/Terminal.h>
#include <kxr/Timer.h>

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace kxr;
using Clock = std::chrono::steady_clock;

namespace {

// Handles messages until the link is in `state`; the time it took.
Clock::duration HandleUntil(const DeviceLink& link, DeviceLink::State state) {
    const Clock::time_point start = Clock::now();
    // Each wait ends at the latest with the safety look.
    while (link.Current() != state && Clock::now() - start < std::chrono::seconds(10))
        Application->HandleMessage();
    return Clock::now() - start;
}

TEST(WaitWithoutWindows, EachKeyboardPluggedIsTakenAtOnceFromTheMessageLoop) {
    MappedPorts ports;
    RecordingScreen screen;
    TAfComPort comPort{nullptr};
    std::string lastBlock;
    DeviceExchange exchange{comPort, lastBlock, nullptr};
    DeviceLink link{comPort, exchange, screen, DeviceLink::Recovery::Watch};
    ports.AddPort(1, "");
    link.Wait();
    ASSERT_EQ(link.Current(), DeviceLink::State::Waiting);
    for (const int unit : {2, 2, 5}) {
        SCOPED_TRACE(unit);
        ports.AddPort(unit, "[Ready]");
        const Clock::duration took = HandleUntil(link, DeviceLink::State::Connected);
        ASSERT_EQ(link.Current(), DeviceLink::State::Connected);
        EXPECT_EQ(link.Port(), unit);
        EXPECT_LT(took, std::chrono::milliseconds(1000));
        ports.Unplug(unit);
        HandleUntil(link, DeviceLink::State::Lost);
        ASSERT_EQ(link.Current(), DeviceLink::State::Lost);
    }
    comPort.Close();
}

// A station's link: a lost line is only told; nothing is probed until the station waits
// again, and then every port there is, the one plugged while the link was lost too.
TEST(WaitWithoutWindows, AfterALostLineAStationsLinkProbesOnlyOnceItWaitsAgain) {
    MappedPorts ports;
    RecordingScreen screen;
    TAfComPort comPort{nullptr};
    std::string lastBlock;
    DeviceExchange exchange{comPort, lastBlock, nullptr};
    DeviceLink link{comPort, exchange, screen, DeviceLink::Recovery::WaitAgain};
    ports.AddPort(2, "[Ready]");
    link.Wait();
    ASSERT_EQ(link.Current(), DeviceLink::State::Connected);
    ports.Unplug(2);
    HandleUntil(link, DeviceLink::State::Lost);
    ASSERT_EQ(link.Current(), DeviceLink::State::Lost);
    EXPECT_EQ(screen.Status(), "KXR lost on COM2");

    // Keyboards come while the link is lost: the system tells of them, and nothing is opened.
    const std::size_t opened = ports.Opened().size();
    ports.AddPort(3, "[Ready]");
    ports.AddPort(2, "[Ready]");
    // Half a second of the message loop, ended by a timer of its own (the loop sleeps once
    // the system has told of the ports).
    bool over = false;
    TTimer half{nullptr};
    half.SetInterval(500);
    half.OnTimer = [&over](TObject*) { over = true; };
    half.SetEnabled(true);
    while (!over)
        Application->HandleMessage();
    half.SetEnabled(false);
    EXPECT_EQ(ports.Opened().size(), opened);
    EXPECT_EQ(link.Current(), DeviceLink::State::Lost);

    // Waiting again: every port there, in the search's order, the lost number first of none.
    link.Wait();
    ASSERT_EQ(link.Current(), DeviceLink::State::Connected);
    EXPECT_EQ(link.Port(), 2);
    EXPECT_EQ(std::vector<int>(ports.Opened().begin() + static_cast<long>(opened),
                               ports.Opened().end()),
              std::vector<int>({2}));
    EXPECT_EQ(screen.Status(), "KXR found on COM2");
    comPort.Close();
}

// Ctrl+C taken as news: the first request wakes a loop that sleeps in HandleMessage and runs
// the notice's event once, from the loop; the program goes on.
TEST(WaitWithoutWindows, CtrlCWakesTheMessageLoopAndIsToldOnce) {
    TInterruptNotice interrupt{nullptr};
    ASSERT_EQ(interrupt.Problem(), "");
    int told = 0;
    interrupt.OnInterrupt = [&](TObject* sender) {
        EXPECT_EQ(sender, &interrupt);
        ++told;
    };
    EXPECT_FALSE(interrupt.Requested());
    // Nothing else wakes the loop: no timer, no port.
    std::thread request([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getpid(), SIGINT);
    });
    const Clock::time_point start = Clock::now();
    while (told == 0 && Clock::now() - start < std::chrono::seconds(10))
        Application->HandleMessage();
    request.join();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(interrupt.Requested());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    // Once noted, a line is not waited for.
    EXPECT_EQ(ReadInputLine(), std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    Application->InitializeWithoutWindows(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
