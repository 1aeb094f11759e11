// Every keyboard on a bench at once: one link per port, every port asked [Status?] before the
// one reply wait, over mapped pseudo-terminals.
#include "DeviceBench.h"

#include "DeviceHolder.h"
#include "DeviceSearch.h"
#include "LinePeer.h"
#include "MappedPorts.h"
#include "RecordingScreen.h"
#include "UiDriver.h"

#include <kxr/Exceptions.h>

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace std::chrono_literals;
using namespace kxr;

namespace {

class DeviceBenchTest : public testing::Test {
protected:
    void SetUp() override {
        ports.WatchStatus([this] { return screen.Status(); });
    }

    // The COM numbers of the links found, in the bench's order.
    std::vector<int> FoundPorts() const {
        std::vector<int> numbers;
        for (const auto& station : bench.Found())
            numbers.push_back(station->link.Port());
        return numbers;
    }

    UiDriver& ui = UiDriver::Get();
    MappedPorts ports;
    RecordingScreen screen;
    DeviceBench bench{screen, "ComPort"};
};

TEST_F(DeviceBenchTest, OpensEveryPortInTheSearchsOrderAndKeepsTheKeyboardsInComOrder) {
    KeyboardPeer& silent = ports.AddPort(1, "");
    KeyboardPeer& ten = ports.AddPort(10, "[Ready]");
    KeyboardPeer& two = ports.AddPort(2, "[Ready]");
    ports.AddDeadPort(3);
    ports.ListName("COM257");

    EXPECT_EQ(bench.Search(), 2);

    // Opened in the search's order (names sorted), each shown as the search shows it.
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 10, 2, 3}));
    EXPECT_EQ(ports.StatusAtOpen(),
              (std::vector<std::string>{"Testing COM1...", "Testing COM10...", "Testing COM2...",
                                        "Testing COM3..."}));
    EXPECT_EQ(FoundPorts(), (std::vector<int>{2, 10}));
    for (const auto& station : bench.Found()) {
        EXPECT_EQ(station->link.Current(), DeviceLink::State::Connected);
        EXPECT_TRUE(station->comPort.Active());
        EXPECT_EQ(station->comPort.ComNumber(), station->link.Port());
        EXPECT_EQ(station->comPort.Name(), "ComPort");
    }
    // One probe each, and nothing after it.
    for (KeyboardPeer* peer : {&silent, &ten, &two})
        EXPECT_EQ(peer->Received(), "[Status?]");
    EXPECT_EQ(bench.Unopened(), std::vector<std::string>{"COM3: no such device"});
    EXPECT_TRUE(screen.notFound.empty());
    EXPECT_EQ(screen.Status(), "KXR found on COM10");
}

// Answers [Ready] once every line of the bench has been asked [Status?], and not before: a
// search that waited for one port's reply before it asked the next would find none of them
// but the last.
class AnswersOnceAllAreAsked : public LinePeer {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int asked = 0;
        int of = 0;
    };

    AnswersOnceAllAreAsked(Pty& pty, Gate& gate) : LinePeer(pty), gate_(gate) { Start(); }
    ~AnswersOnceAllAreAsked() override { Stop(); }

protected:
    std::vector<Write> Answer(const std::string& received) override {
        if (counted_ || received.find("[Status?]") == std::string::npos)
            return {};
        counted_ = true;
        std::unique_lock lock(gate_.mutex);
        ++gate_.asked;
        gate_.changed.notify_all();
        if (!gate_.changed.wait_for(lock, 2s, [this] { return gate_.asked == gate_.of; }))
            return {};
        return {{0ms, "[Ready]"}};
    }

private:
    Gate& gate_;
    bool counted_ = false;
};

TEST_F(DeviceBenchTest, EveryPortIsAskedBeforeTheOneReplyWaitEnds) {
    AnswersOnceAllAreAsked::Gate gate;
    gate.of = 8;
    std::vector<std::unique_ptr<AnswersOnceAllAreAsked>> keyboards;
    for (int number = 1; number <= gate.of; ++number)
        keyboards.push_back(std::make_unique<AnswersOnceAllAreAsked>(ports.AddLine(number), gate));

    EXPECT_EQ(bench.Search(), gate.of);
    EXPECT_EQ(FoundPorts(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    keyboards.clear();
}

TEST_F(DeviceBenchTest, EachPortsReplyIsJudgedByTheSearchsTestAndKeptInItsOwnLastBlock) {
    const struct {
        int number;
        const char* reply; // "" for none
        bool found;
    } cases[] = {
        {1, "[Ready]", true}, {2, "[Ready 2]", true},    {3, "[ready]", false},
        {4, "Ready", false},  {5, "[Ready]\r\n", false}, {6, "", false},
        {7, "[Ready", false}, {8, "[Ready]", true},
    };
    for (const auto& c : cases)
        ports.AddPort(c.number, c.reply);
    EXPECT_EQ(bench.Search(), 3);

    EXPECT_EQ(FoundPorts(), (std::vector<int>{1, 2, 8}));
    for (const auto& station : bench.Found()) {
        for (const auto& c : cases) {
            if (c.number == station->link.Port()) {
                EXPECT_EQ(station->exchange.LastBlock(), c.reply) << "COM" << c.number;
            }
        }
    }
}

TEST_F(DeviceBenchTest, WhenNoPortAnswersTheNotFoundTextNamesEachUnopenedPortOnce) {
    ports.AddPort(1, "[ready]");
    KeyboardPeer& held = ports.AddPort(2, "[Ready]");
    ports.AddDeadPort(3);
    // Listed twice: one port, tried and named once.
    ports.ListName("COM03");
    DeviceHolder other(ports.Device(2));

    EXPECT_EQ(bench.Search(), 0);

    EXPECT_EQ(held.Received(), "") << "a port another program holds was written";
    // COM03 sorts first; COM3 is then the same port again.
    EXPECT_EQ(ports.Opened(), (std::vector<int>{3, 1, 2}));
    const std::vector<std::string> unopened = {
        "COM2: " + ports.Device(2) + ": in use by sleep (pid " + std::to_string(other.Pid()) + ")",
        "COM3: no such device"};
    EXPECT_EQ(bench.Unopened(), unopened);
    EXPECT_EQ(screen.notFound, std::vector<std::string>{DeviceSearch::NotFoundMessage + "\r\n\r\n" +
                                                        unopened[0] + "\r\n" + unopened[1]});
    EXPECT_EQ(screen.statusAtNotFound, "");
    EXPECT_EQ(screen.reveals, 0);
    EXPECT_TRUE(bench.Found().empty());
}

// A keyboard's port listed under several names that give its number (COM3 and com3, as two
// drivers may write it, or COM03) is one port: opened, asked and found once.
TEST_F(DeviceBenchTest, AKeyboardListedTwiceIsOpenedAskedAndFoundOnce) {
    KeyboardPeer& keyboard = ports.AddPort(3, "[Ready]");
    ports.ListName("com3");
    ports.ListName("COM03");

    EXPECT_EQ(bench.Search(), 1);

    EXPECT_EQ(ports.Opened(), std::vector<int>{3});
    EXPECT_EQ(FoundPorts(), std::vector<int>{3});
    EXPECT_EQ(keyboard.Received(), "[Status?]");
    EXPECT_TRUE(bench.Unopened().empty());
}

TEST_F(DeviceBenchTest, ALostLineMakesThatLinkLostAndLeavesTheOthersConnected) {
    ports.AddPort(1, "[Ready]");
    ports.AddPort(2, "[Ready]");
    ports.AddPort(3, "[Ready]");
    ASSERT_EQ(bench.Search(), 3);

    ports.Unplug(2);
    const DeviceLink& lost = bench.Found()[1]->link;
    ASSERT_TRUE(ui.PumpUntil([&lost] { return lost.Current() == DeviceLink::State::Lost; }, 3000));
    ui.PumpFor(100);
    EXPECT_EQ(bench.Found()[0]->link.Current(), DeviceLink::State::Connected);
    EXPECT_EQ(bench.Found()[2]->link.Current(), DeviceLink::State::Connected);
    EXPECT_TRUE(bench.Found()[0]->comPort.Active());
    EXPECT_TRUE(bench.Found()[2]->comPort.Active());
    EXPECT_FALSE(bench.Found()[1]->comPort.Active());
}

TEST_F(DeviceBenchTest, AnErrorOfThePortListEndsTheSearchBeforeAnyPortIsOpened) {
    ports.AddPort(1, "[Ready]");
    ports.FailNameReads();
    EXPECT_THROW(bench.Search(), ERegistryException);
    EXPECT_TRUE(ports.Opened().empty());
    EXPECT_TRUE(screen.statuses.empty());
    EXPECT_TRUE(screen.notFound.empty());
}

} // namespace
