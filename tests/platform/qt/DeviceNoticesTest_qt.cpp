// The system's word on serial devices on Linux, through the Qt backend's message loop: what the
// watch is told of (a device node made, removed or given other rights in /dev, a link made or
// removed in the port map's links folder, the rights of a device a link leads to outside /dev)
// and what it is not; nothing while disabled. /dev is a fixture machine's (FakeSystem).
#include "FakeSystem.h"
#include "LinksFolder.h"
#include "Pty.h"
#include "UiDriver.h"

#include <kxr/DeviceNotices.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kxr;

namespace {

class DeviceNoticesTest : public testing::Test {
protected:
    void SetUp() override {
        system.File("/dev/ttyS0", "");
        notices.OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, &notices);
            ++told;
        };
    }

    // Whether `change` is told within a bound (once the loop runs), and no more than once.
    bool Told(const std::function<void()>& change) {
        const int before = told;
        change();
        const bool came = ui.PumpUntil([&] { return told > before; }, 1000);
        ui.PumpFor(50);
        EXPECT_LE(told - before, 1);
        return came;
    }
    // Whether anything is told within a while of `change`.
    bool AnythingTold(const std::function<void()>& change) {
        const int before = told;
        change();
        ui.PumpFor(300);
        return told != before;
    }

    UiDriver& ui = UiDriver::Get();
    LinksFolder links;
    FakeSystem system;
    TDeviceNotices notices{nullptr};
    int told = 0;
};

TEST_F(DeviceNoticesTest, DeviceNodesComingGoingAndGivenRightsAreTold) {
    notices.SetEnabled(true);
    EXPECT_EQ(notices.Problem(), "");
    const std::string node = system.Real("/dev/ttyUSB0");
    EXPECT_TRUE(Told([&] { system.Device("/dev/ttyUSB0", 0600); }));
    EXPECT_TRUE(Told([&] { ::chmod(node.c_str(), 0660); }));
    EXPECT_TRUE(Told([&] { std::filesystem::remove(node); }));
}

TEST_F(DeviceNoticesTest, LinksComingAndGoingAndTheRightsOfWhatTheyLeadToAreTold) {
    notices.SetEnabled(true);
    Pty line;
    EXPECT_TRUE(Told([&] { links.LinkCom(4, line.SlavePath()); }));
    // The link's pseudo-terminal is outside /dev: its own rights are watched.
    EXPECT_TRUE(Told([&] { ::chmod(line.SlavePath().c_str(), 0600); }));
    EXPECT_TRUE(Told([&] { links.Unlink("com4"); }));
}

TEST_F(DeviceNoticesTest, WhatIsNoDeviceEventIsNotTold) {
    notices.SetEnabled(true);
    Pty line;
    // A pseudo-terminal that no link leads to, and a file beside the links folder.
    EXPECT_FALSE(AnythingTold([&] { ::chmod(line.SlavePath().c_str(), 0600); }));
    EXPECT_FALSE(AnythingTold([&] { std::ofstream(links.Runtime() + "/other") << "x"; }));
    EXPECT_FALSE(AnythingTold([&] { system.File("/sys/other", "x"); }));
}

TEST_F(DeviceNoticesTest, DisabledNothingIsTold) {
    notices.SetEnabled(true);
    notices.SetEnabled(false);
    Pty line;
    EXPECT_FALSE(AnythingTold([&] { links.LinkCom(5, line.SlavePath()); }));
    EXPECT_FALSE(AnythingTold([&] { system.Device("/dev/ttyACM0", 0600); }));
    // Enabled again, it listens from then on (what came meanwhile is not told).
    notices.SetEnabled(true);
    EXPECT_FALSE(AnythingTold([] {}));
    EXPECT_TRUE(Told([&] { links.Unlink("com5"); }));
}

TEST_F(DeviceNoticesTest, AListenerThatStopsListeningWhenToldIsToldNoMore) {
    // The watch stops listening from inside the notice once it found its keyboard.
    notices.OnChange = [this](TObject*) {
        ++told;
        notices.SetEnabled(false);
    };
    notices.SetEnabled(true);
    EXPECT_TRUE(Told([&] { system.Device("/dev/ttyUSB1", 0600); }));
    EXPECT_FALSE(AnythingTold([&] { system.Device("/dev/ttyUSB2", 0600); }));
    EXPECT_FALSE(notices.Enabled());
}

} // namespace
