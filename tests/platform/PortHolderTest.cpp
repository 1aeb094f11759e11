// Who holds a port, and what keeps it from being opened now: the real process list over
// pseudo-terminals, and a fixture machine for the system services.
#include "DeviceHolder.h"
#include "FakeSystem.h"
#include "LinksFolder.h"
#include "Pty.h"
#include "ScratchFolder.h"
#include "SerialServices_linux.h"

#include <kxr/PortHolder.h>
#include <kxr/PortProblem.h>

#include <filesystem>
#include <utility>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kxr;

namespace {

TEST(PortHolder, NobodyHoldsALineThatOnlyThisProgramHasOpen) {
    Pty line; // this process holds both sides
    EXPECT_EQ(HolderOf(line.SlavePath()), std::nullopt);
}

TEST(PortHolder, AnotherProgramIsNamedWithItsPid) {
    Pty line;
    DeviceHolder other(line.SlavePath());
    EXPECT_EQ(HolderOf(line.SlavePath()), (PortHolder{other.Pid(), "sleep"}));
}

// The program at a pseudo-terminal's other end, which holds its master side and keeps the slave
// open too (so that the line stays up between users, as the keyboard emulator does), does not
// hold the line; a program that holds another terminal's master side and this slave does. Each
// of two terminals takes each part, so the rule is tried whatever numbers the system gave them.
TEST(PortHolder, TheProgramAtAPseudoTerminalsOtherEndIsNoHolder) {
    Pty first;
    Pty second;
    for (const auto& [line, other] : {std::pair{&first, &second}, std::pair{&second, &first}}) {
        SCOPED_TRACE(line->SlavePath() + " beside " + other->SlavePath());
        {
            DeviceHolder otherEnd(line->SlavePath(), "sleep", line->MasterFd());
            EXPECT_EQ(HolderOf(line->SlavePath()), std::nullopt);
        }
        DeviceHolder stranger(line->SlavePath(), "sleep", other->MasterFd());
        EXPECT_EQ(HolderOf(line->SlavePath()), (PortHolder{stranger.Pid(), "sleep"}));
    }
}

TEST(PortHolder, AProgramWhoseNameTheSystemCutShortIsNamedWhole) {
    // The system keeps 15 characters of a command name.
    ScratchFolder folder("kxr-holder");
    const std::string program = folder.Path() + "/kxr-holder-with-a-long-name";
    std::filesystem::create_symlink("/bin/sleep", program);
    Pty line;
    DeviceHolder other(line.SlavePath(), program);
    EXPECT_EQ(HolderOf(line.SlavePath()), (PortHolder{other.Pid(), "kxr-holder-with-a-long-name"}));
}

TEST(PortHolder, ThePortsNumberLeadsToItsHolder) {
    LinksFolder links;
    Pty line;
    links.LinkCom(4, line.SlavePath());
    EXPECT_EQ(PortObstacle(4), std::nullopt) << "free";

    DeviceHolder other(line.SlavePath());
    const std::optional<EAfComPortCoreError> obstacle = PortObstacle(4);
    ASSERT_TRUE(obstacle);
    EXPECT_EQ(obstacle->Why(), EAfComPortCoreError::Reason::InUse);
    EXPECT_EQ(obstacle->Device(), line.SlavePath());
    EXPECT_EQ(obstacle->Holder(), (PortHolder{other.Pid(), "sleep"}));
    EXPECT_EQ(obstacle->Message(), "Error opening COM4 (" + line.SlavePath() +
                                       "): in use by sleep (pid " + std::to_string(other.Pid()) +
                                       ")");
}

TEST(PortHolder, APortThatLeadsNowhereHasNoDevice) {
    LinksFolder links;
    links.LinkCom(5, "/dev/kxr-nothing-here");
    const std::optional<EAfComPortCoreError> obstacle = PortObstacle(5);
    ASSERT_TRUE(obstacle);
    EXPECT_EQ(obstacle->Why(), EAfComPortCoreError::Reason::NoSuchDevice);
    EXPECT_EQ(obstacle->Device(), "");
}

TEST(PortHolder, ADeviceTheUserMayNotOpenIsARefusal) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open every device";
    LinksFolder links;
    Pty line;
    links.LinkCom(6, line.SlavePath());
    ASSERT_EQ(::chmod(line.SlavePath().c_str(), 0), 0);
    const std::optional<EAfComPortCoreError> obstacle = PortObstacle(6);
    ASSERT_TRUE(obstacle);
    EXPECT_EQ(obstacle->Why(), EAfComPortCoreError::Reason::AccessDenied);
}

TEST(PortHolder, AServiceThatHoldsADeviceIsNamedAsItsProcessIs) {
    FakeSystem system;
    system.Device("/dev/ttyACM0", 0660);
    system.Device("/dev/ttyACM1", 0660);
    system.Process(3001, "bash");
    system.Process(3002, "ModemManager", "/usr/sbin/ModemManager");
    system.Holds(3001, 0, "/dev/ttyACM1");
    system.Holds(3002, 9, "/dev/ttyACM0");
    EXPECT_EQ(HolderOf("/dev/ttyACM0"), (PortHolder{3002, "ModemManager"}));
    EXPECT_EQ(HolderOf("/dev/ttyACM1"), (PortHolder{3001, "bash"}));
    EXPECT_EQ(HolderOf("/dev/ttyACM2"), std::nullopt);
}

TEST(PortHolder, ASnapshotAnswersFromItsOneLook) {
    FakeSystem system;
    for (const char* device : {"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2"})
        system.Device(device, 0660);
    system.Process(3001, "bash");
    system.Process(3002, "ModemManager", "/usr/sbin/ModemManager");
    system.Holds(3001, 0, "/dev/ttyACM1");
    system.Holds(3002, 9, "/dev/ttyACM0");
    const struct {
        const char* device;
        std::optional<PortHolder> holder;
    } before[] = {
        {"/dev/ttyACM0", PortHolder{3002, "ModemManager"}},
        {"/dev/ttyACM1", PortHolder{3001, "bash"}},
        {"/dev/ttyACM2", std::nullopt},
    };
    const HolderSnapshot snapshot;
    for (const auto& c : before)
        EXPECT_EQ(snapshot.HolderOf(c.device), c.holder) << c.device;
    // What is opened after the look is not in it; a look of its own sees it.
    system.Process(3003, "minicom");
    system.Holds(3003, 3, "/dev/ttyACM2");
    EXPECT_EQ(snapshot.HolderOf("/dev/ttyACM2"), std::nullopt);
    EXPECT_EQ(HolderOf("/dev/ttyACM2"), (PortHolder{3003, "minicom"}));
}

TEST(PortHolder, InASnapshotThisProgramStillDoesNotCountAndAnotherDoes) {
    Pty mine;
    Pty held;
    DeviceHolder other(held.SlavePath());
    const HolderSnapshot snapshot;
    EXPECT_EQ(snapshot.HolderOf(mine.SlavePath()), std::nullopt);
    EXPECT_EQ(snapshot.HolderOf(held.SlavePath()), (PortHolder{other.Pid(), "sleep"}));
}

TEST(PortHolder, ASystemServiceInTheWayIsNamedWithTheFix) {
    const std::string maybe = "ModemManager is running and may be the one; ";
    const struct {
        std::optional<PortHolder> holder;
        bool modemManagerRuns;
        std::string advice;
    } cases[] = {
        {PortHolder{3002, "ModemManager"}, true, services::ModemManagerFix},
        {PortHolder{3003, "brltty"}, false, services::BrlttyFix},
        {PortHolder{3004, "minicom"}, true, ""},
        // Root's processes do not show what they hold: one that runs may be the holder.
        {std::nullopt, true, maybe + services::ModemManagerFix},
        {std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        if (c.modemManagerRuns)
            system.Process(3002, "ModemManager");
        EXPECT_EQ(InUseAdvice(c.holder), c.advice)
            << (c.holder ? c.holder->program : "unknown") << " " << c.modemManagerRuns;
    }
}

TEST(PortHolder, AProblemIsWhatKeepsThePortAndWhatToDo) {
    FakeSystem system; // no service runs
    using Reason = EAfComPortCoreError::Reason;
    const struct {
        EAfComPortCoreError error;
        std::string what;
        std::string fix;
    } cases[] = {
        {EAfComPortCoreError("x", Reason::InUse, "/dev/ttyACM0", PortHolder{9, "minicom"}),
         "in use by minicom (pid 9)", ""},
        {EAfComPortCoreError("x", Reason::InUse, "/dev/ttyACM0", PortHolder{8, "ModemManager"}),
         "in use by ModemManager (pid 8)", services::ModemManagerFix},
        {EAfComPortCoreError("x", Reason::InUse, "/dev/ttyACM0"), "in use by another program", ""},
        {EAfComPortCoreError("x", Reason::NoSuchDevice), "no such device", ""},
        {EAfComPortCoreError("x", Reason::AccessDenied, "/dev/ttyACM0"), "permission denied", ""},
        {EAfComPortCoreError("Error opening COM1: odd", Reason::Other, "/dev/ttyACM0"),
         "Error opening COM1: odd", ""},
    };
    for (const auto& c : cases) {
        const PortProblem problem = ProblemOf(c.error);
        EXPECT_EQ(problem.what, c.what);
        EXPECT_EQ(problem.fix, c.fix) << c.what;
    }
}

} // namespace
