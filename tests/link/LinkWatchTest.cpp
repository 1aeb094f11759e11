// The link's watch for a keyboard, over mapped pseudo-terminals: woken by the system's device
// notices (here the port map's links folder and the devices its links lead to), the lost
// keyboard first, a port that refused this user tried again when its rights change, and the
// safety look for what no notice tells of.
#include "DeviceLink.h"

#include "DeviceExchange.h"
#include "FakeSystem.h"
#include "KeyboardPeer.h"
#include "MappedPorts.h"
#include "Pty.h"
#include "RecordingScreen.h"
#include "UiDriver.h"

#include <kxr/AfComPort.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kxr;
using Clock = std::chrono::steady_clock;

namespace {

class LinkWatchTest : public testing::Test {
protected:
    void TearDown() override { comPort.Close(); }

    int TimesOpened(int number) const {
        return static_cast<int>(std::count(ports.Opened().begin(), ports.Opened().end(), number));
    }
    bool ConnectedOn(int number) const {
        return link.Current() == DeviceLink::State::Connected && link.Port() == number;
    }
    // The keyboard on COM`number` goes away, and the link has noticed.
    void Lose(int number) {
        ports.Unplug(number);
        ASSERT_TRUE(ui.PumpUntil([this] { return link.Current() == DeviceLink::State::Lost; },
                                 3000));
    }

    UiDriver& ui = UiDriver::Get();
    MappedPorts ports;
    RecordingScreen screen;
    TAfComPort comPort{nullptr};
    std::string lastBlock;
    DeviceExchange exchange{comPort, lastBlock, nullptr};
    DeviceLink link{comPort, exchange, screen, DeviceLink::Recovery::Watch};
};

TEST_F(LinkWatchTest, AKeyboardPluggedWhileLostIsTakenAtOnceWithNoLookBefore) {
    ports.AddPort(1, "");
    ports.AddPort(3, "[Ready]");
    ASSERT_EQ(link.Search(), 3);
    Lose(3);
    // Nothing comes: nothing is looked at.
    const int reads = ports.ListReads();
    ui.PumpFor(1500);
    EXPECT_EQ(ports.ListReads(), reads) << "the port list was read while nothing happened";
    // A keyboard comes: one look finds it, within the probe's reply wait and a little.
    const Clock::time_point plugged = Clock::now();
    ports.AddPort(5, "[Ready]");
    ASSERT_TRUE(ui.PumpUntil([this] { return ConnectedOn(5); }, 1500)) << screen.Status();
    EXPECT_LT(Clock::now() - plugged, std::chrono::milliseconds(1000));
    EXPECT_EQ(ports.ListReads() - reads, 1);
    EXPECT_EQ(screen.Status(), "KXR found on COM5");
    EXPECT_TRUE(comPort.Active());
    EXPECT_EQ(comPort.ComNumber(), 5);
}

// How many inotify instances this process holds (the system's word on devices, listened to).
int Listening() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() == "anon_inode:inotify")
            ++count;
    }
    return count;
}

TEST_F(LinkWatchTest, NothingIsWatchedWhileConnected) {
    ports.AddPort(3, "[Ready]");
    ASSERT_EQ(link.Search(), 3);
    EXPECT_EQ(Listening(), 0);
    Lose(3);
    EXPECT_EQ(Listening(), 1);
    ports.AddPort(3, "[Ready]");
    ASSERT_TRUE(ui.PumpUntil([this] { return ConnectedOn(3); }, 1500));
    EXPECT_EQ(Listening(), 0) << "still listening while connected";
    const int reads = ports.ListReads();
    ports.AddPort(5, "[Ready]");
    ui.PumpFor(800);
    EXPECT_EQ(ports.ListReads(), reads);
    EXPECT_EQ(TimesOpened(5), 0);
    EXPECT_TRUE(ConnectedOn(3));
}

TEST_F(LinkWatchTest, WithoutANoticeTheSafetyLookFindsTheKeyboard) {
    // COM6 is a link to a path where nothing is yet; the keyboard then appears at that path,
    // which nothing watches: only the look every few seconds can find it.
    ports.AddPort(3, "[Ready]");
    ports.AddDeadPort(6);
    ASSERT_EQ(link.Search(), 3);
    Lose(3);
    const Clock::time_point lost = Clock::now();
    Pty line;
    KeyboardPeer keyboard(line, {{"[Status?]", "[Ready]"}});
    std::filesystem::create_symlink(line.SlavePath(), ports.DeadTarget());
    ASSERT_TRUE(ui.PumpUntil([this] { return ConnectedOn(6); },
                             DeviceLink::SafetyLookMs + 1500))
        << screen.Status();
    EXPECT_GE(Clock::now() - lost, std::chrono::milliseconds(DeviceLink::SafetyLookMs - 200))
        << "found before the safety look: a notice came after all";
    std::filesystem::remove(ports.DeadTarget());
}

// While it lives, this process's real user is `uid`; the effective one stays. access(2), by
// which the port is asked whether the user may open a device before it is opened, answers for
// the real user: the port refuses what that user may not open.
class RealUser {
public:
    explicit RealUser(uid_t uid) {
        ::getresuid(&real_, &effective_, &saved_);
        ok_ = ::setresuid(uid, static_cast<uid_t>(-1), static_cast<uid_t>(-1)) == 0;
    }
    ~RealUser() {
        if (ok_)
            ::setresuid(real_, static_cast<uid_t>(-1), static_cast<uid_t>(-1));
    }
    bool Ok() const { return ok_; }

private:
    uid_t real_ = 0, effective_ = 0, saved_ = 0;
    bool ok_ = false;
};

TEST_F(LinkWatchTest, APortThatRefusedTheUserIsTriedAgainWhenItsRightsChange) {
    // A device node appears before udev gives it its group and mode: the first probe is refused.
    // The port is not given up: it is tried again as soon as its rights change, and only then.
    ports.AddPort(3, "[Ready]");
    ASSERT_EQ(link.Search(), 3);
    Lose(3);
    const bool root = ::geteuid() == 0;
    // Root may open every device: the refusal is that of a user with no rights to it.
    std::unique_ptr<RealUser> user;
    if (root) {
        user = std::make_unique<RealUser>(65534);
        ASSERT_TRUE(user->Ok());
    }
    KeyboardPeer& keyboard = ports.AddPort(5, "[Ready]");
    const std::string device = ports.Device(5);
    ASSERT_EQ(::chmod(device.c_str(), root ? 0600 : 0000), 0);
    ASSERT_TRUE(ui.PumpUntil([this] { return TimesOpened(5) == 1; }, 1500));
    ui.PumpFor(100);
    EXPECT_EQ(link.Current(), DeviceLink::State::Lost);
    EXPECT_EQ(screen.Status(), "KXR lost on COM3");
    EXPECT_EQ(keyboard.Received(), "");
    // Another port comes: the refused one, unchanged, is not tried again.
    ports.AddPort(8, "");
    ASSERT_TRUE(ui.PumpUntil([this] { return TimesOpened(8) == 1; }, 1500));
    ui.PumpFor(300);
    EXPECT_EQ(TimesOpened(5), 1);
    // Its rights change: taken.
    ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
    ASSERT_TRUE(ui.PumpUntil([this] { return ConnectedOn(5); }, 1500)) << screen.Status();
    EXPECT_EQ(TimesOpened(5), 2);
    EXPECT_EQ(keyboard.Received(), "[Status?]");
}

TEST_F(LinkWatchTest, TheLostKeyboardIsProbedFirstWhereverItComesBack) {
    // Two keyboards of one model, told apart by their serial numbers. The one that was lost
    // comes back on COM7 while the other is plugged on COM2: the lost one is probed first.
    FakeSystem system;
    const auto usb = [](const char* bus, const char* serial) {
        return FakeSystem::Usb{bus, "1234", "abcd", "KXR", "KXR keyboard", serial};
    };
    // What sysfs tells of the device of COM`number` (a pseudo-terminal whose name may be one
    // that the keyboard pulled before had).
    const auto describe = [&](int number, const FakeSystem::Usb& device) {
        const std::string path = ports.Device(number);
        const std::string tty = path.substr(path.find_last_of('/') + 1);
        std::filesystem::remove(system.Real("/sys/class/tty/" + tty));
        system.UsbSerial(tty, device);
    };
    ports.AddPort(3, "[Ready]");
    describe(3, usb("1-1", "A0042"));
    ASSERT_EQ(link.Search(), 3);
    Lose(3);
    KeyboardPeer& other = ports.AddPort(2, "[Ready]");
    describe(2, usb("1-2", "A0043"));
    KeyboardPeer& back = ports.AddPort(7, "[Ready]");
    describe(7, usb("1-3", "A0042"));
    ASSERT_TRUE(ui.PumpUntil([this] { return link.Current() == DeviceLink::State::Connected; },
                             1500));
    EXPECT_EQ(link.Port(), 7);
    EXPECT_EQ(back.Received(), "[Status?]");
    EXPECT_EQ(other.Received(), "") << "the other keyboard was probed";
}

TEST_F(LinkWatchTest, WithoutAnIdentityTheLostNumberIsProbedFirst) {
    ports.AddPort(3, "[Ready]");
    ASSERT_EQ(link.Search(), 3);
    Lose(3);
    KeyboardPeer& other = ports.AddPort(2, "[Ready]");
    KeyboardPeer& back = ports.AddPort(3, "[Ready]");
    ASSERT_TRUE(ui.PumpUntil([this] { return link.Current() == DeviceLink::State::Connected; },
                             1500));
    EXPECT_EQ(link.Port(), 3);
    EXPECT_EQ(back.Received(), "[Status?]");
    EXPECT_EQ(other.Received(), "");
}

TEST_F(LinkWatchTest, WaitingProbesEveryPortThereAtOnceThenEachThatComes) {
    // A station between units: no keyboard yet.
    KeyboardPeer& silent = ports.AddPort(1, "");
    link.Wait();
    EXPECT_EQ(link.Current(), DeviceLink::State::Waiting);
    EXPECT_EQ(silent.WaitFor(9, std::chrono::milliseconds(0)), "[Status?]");
    EXPECT_EQ(screen.reveals, 0);
    const Clock::time_point plugged = Clock::now();
    ports.AddPort(4, "[Ready]");
    ASSERT_TRUE(ui.PumpUntil([this] { return ConnectedOn(4); }, 1500)) << screen.Status();
    EXPECT_LT(Clock::now() - plugged, std::chrono::milliseconds(1000));
    EXPECT_EQ(screen.reveals, 1);
    EXPECT_EQ(screen.Status(), "KXR found on COM4");
    EXPECT_EQ(TimesOpened(1), 1) << "the silent port was probed again";
    // The unit goes: the link is lost, and the next unit is taken the same way.
    Lose(4);
    ports.AddPort(9, "[Ready]");
    EXPECT_TRUE(ui.PumpUntil([this] { return ConnectedOn(9); }, 1500)) << screen.Status();
}

TEST_F(LinkWatchTest, WaitingWithAKeyboardThereTakesItInTheFirstLook) {
    ports.AddPort(2, "[Ready]");
    link.Wait();
    EXPECT_TRUE(ConnectedOn(2));
    EXPECT_EQ(screen.reveals, 1);
}

} // namespace
