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

#include <chrono>
#include <gtest/gtest.h>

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

} // namespace

int main(int argc, char** argv) {
    Application->InitializeWithoutWindows(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
