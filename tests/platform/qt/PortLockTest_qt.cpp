// The serial port ours alone against the terminal programs that lock with flock, with the real
// picocom from Debian on a pseudo-terminal: picocom refuses a port the component holds, and the
// component passes over one that picocom holds, naming it; a lock whose holder's open files
// cannot be seen is named from /proc/locks.
#include "DeviceLock_linux.h"
#include "FakeSystem.h"
#include "LinksFolder.h"
#include "Picocom.h"
#include "Pty.h"

#include <kxr/AfComPort.h>
#include <kxr/Exceptions.h>
#include <kxr/PortProblem.h>

#include <optional>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kxr;
using namespace std::chrono_literals;

namespace {

class PortLock : public testing::Test {
protected:
    void SetUp() override {
        TAfComPort::SetDeviceResolver([this](int) { return line.SlavePath(); });
        port.SetComNumber(4);
    }
    void TearDown() override {
        port.Close();
        TAfComPort::SetDeviceResolver({});
    }

    // Opens the port; the error it gave, if any.
    std::optional<EAfComPortCoreError> Open() {
        try {
            port.Open();
        } catch (const EAfComPortCoreError& e) {
            return e;
        }
        return std::nullopt;
    }

    Pty line;
    TAfComPort port{nullptr};
};

TEST_F(PortLock, PicocomRefusesAPortTheComponentHolds) {
    ASSERT_EQ(Open(), std::nullopt);
    Picocom picocom(line.SlavePath());
    EXPECT_EQ(picocom.WaitForExit(3000ms), 1) << picocom.Screen();
    EXPECT_NE(picocom.Screen().find("FATAL: cannot lock " + line.SlavePath()), std::string::npos)
        << picocom.Screen();
    // Closed, the port is free for it.
    port.Close();
    Picocom next(line.SlavePath());
    EXPECT_TRUE(next.WaitReady()) << next.Screen();
}

TEST_F(PortLock, APortPicocomHoldsIsPassedOverWithPicocomNamed) {
    Picocom picocom(line.SlavePath());
    ASSERT_TRUE(picocom.WaitReady()) << picocom.Screen();
    const std::optional<EAfComPortCoreError> error = Open();
    ASSERT_NE(error, std::nullopt);
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(ProblemOf(*error).what,
              "in use by picocom (pid " + std::to_string(picocom.Pid()) + ")");
    // picocom keeps its line.
    EXPECT_EQ(picocom.WaitForExit(0ms), -1);
}

TEST_F(PortLock, ALockWhoseHoldersFilesCannotBeSeenIsNamedFromTheLockList) {
    // A machine where this user sees no process's open files (another user's picocom): only the
    // lock list names the holder. The fixture's device and lock list are the machine's own.
    Picocom picocom(line.SlavePath());
    ASSERT_TRUE(picocom.WaitReady()) << picocom.Screen();
    LinksFolder links;
    links.LinkCom(4, line.SlavePath());
    FakeSystem system;
    system.Link(line.SlavePath(), line.SlavePath());
    system.Link("/proc/locks", "/proc/locks");
    system.Process(picocom.Pid(), "picocom");
    const std::optional<EAfComPortCoreError> error = Open();
    ASSERT_NE(error, std::nullopt);
    EXPECT_EQ(error->Why(), EAfComPortCoreError::Reason::InUse);
    ASSERT_TRUE(error->Holder().has_value());
    EXPECT_EQ(*error->Holder(), (PortHolder{picocom.Pid(), "picocom"}));
    // The doctor's look, without opening the port, names it the same way.
    const std::optional<EAfComPortCoreError> obstacle = PortObstacle(4);
    ASSERT_TRUE(obstacle.has_value());
    EXPECT_EQ(obstacle->Holder(), error->Holder());
}

TEST(LockList, OnlyAnotherProgramsFlockOnTheDeviceNamesItsHolder) {
    FakeSystem system;
    system.Device("/dev/ttyUSB0", 0660);
    system.Device("/dev/ttyUSB1", 0660);
    struct stat st {};
    ASSERT_EQ(::stat(system.Real("/dev/ttyUSB0").c_str(), &st), 0);
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    char other[64];
    std::snprintf(other, sizeof other, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino) + 1000000);
    system.Process(4711, "minicom");
    system.Process(812, "cu");
    const std::string self = std::to_string(::getpid());
    const std::string f(file), o(other);
    const struct {
        const char* what;
        std::string locks;
        std::optional<PortHolder> holder;
    } cases[] = {
        {"a flock of another program", "1: FLOCK  ADVISORY  WRITE 4711 " + f + " 0 EOF\n",
         PortHolder{4711, "minicom"}},
        {"a POSIX lock is not a terminal program's",
         "1: POSIX  ADVISORY  WRITE 4711 " + f + " 0 EOF\n", std::nullopt},
        {"a flock on another file", "1: FLOCK  ADVISORY  WRITE 4711 " + o + " 0 EOF\n",
         std::nullopt},
        {"this program's own lock", "1: FLOCK  ADVISORY  WRITE " + self + " " + f + " 0 EOF\n",
         std::nullopt},
        {"a program waiting for the lock is listed after its holder",
         "1: FLOCK  ADVISORY  WRITE 812 " + f + " 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 4711 " + f +
             " 0 EOF\n",
         PortHolder{812, "cu"}},
        {"no locks", "", std::nullopt},
    };
    for (const auto& c : cases) {
        system.File("/proc/locks", c.locks);
        EXPECT_EQ(LockHolderOf("/dev/ttyUSB0"), c.holder) << c.what;
    }
}

} // namespace
