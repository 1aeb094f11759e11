// Opening and closing: what a closed port does, why an open fails, the line settings, opening
// again, and how long a close takes.
#include "PortFixture.h"

#include <kxr/Application.h>
#include <kxr/Exceptions.h>

#include <cstdio>

namespace kxr::linetest {
namespace {

class ComPortOpenClose : public SerialTest {
protected:
    // A command out, a reply in, on `end`'s line.
    void ExpectExchange(LineEnd& end) {
        DataRecorder recorder(port);
        port.WriteString("[Status?]");
        EXPECT_EQ(end.Read(9, 5000), "[Status?]");
        end.Write("[Ready]");
        EXPECT_TRUE(ui.PumpUntil([&] { return recorder.bytes.size() >= 7; }, 5000));
        EXPECT_EQ(recorder.bytes, "[Ready]");
    }
};

TEST_F(ComPortOpenClose, AClosedPortRefusesWritesAndReadsNothing) {
    line.Plug();
    for (const bool usedBefore : {false, true}) {
        SCOPED_TRACE(usedBefore ? "closed after use" : "never opened");
        if (usedBefore) {
            OpenOn(line);
            DataRecorder recorder(port);
            recorder.reads = [](int) { return false; };
            line.Write("[unread]");
            ASSERT_TRUE(ui.PumpUntil([&] { return recorder.calls > 0; }, 5000));
            port.Close();
        }
        EXPECT_FALSE(port.Active());
        EXPECT_EQ(port.OutFree(), 0);
        EXPECT_EQ(port.ReadString(), "");
        try {
            port.WriteString("[Status?]");
            ADD_FAILURE() << "a closed port took a write";
        } catch (const EAfComPortError& e) {
            EXPECT_EQ(e.Message(), "Write data error [requested: 9, free: 0] - ComPort ");
        }
        EXPECT_NO_THROW(port.WriteString("")); // nothing to write: nothing to refuse
        EXPECT_NO_THROW(port.PurgeRx());
        EXPECT_NO_THROW(port.PurgeTx());
        EXPECT_NO_THROW(port.Close());
        EXPECT_EQ(line.Read(1, 200), "");
    }
}

TEST_F(ComPortOpenClose, AnOpenThatFailsSaysWhyAndLeavesThePortClosed) {
    line.Plug();
    struct Case {
        const char* name;
        int number;
        bool resolverGivesNothing;
    };
    const Case cases[] = {
        {"port that leads nowhere", LineSetup::UnmappedCom(), false},
        {"port whose device is not there", LineSetup::Com(LineSetup::MissingLine), false},
        {"number that leads to no device", line.Com(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.resolverGivesNothing)
            TAfComPort::SetDeviceResolver([](int) { return std::optional<std::string>(); });
        const std::optional<std::string> device = TAfComPort::ResolveDevice(c.number);
        port.SetComNumber(static_cast<std::uint16_t>(c.number));
        try {
            port.Open();
            ADD_FAILURE() << "the port opened";
        } catch (const EAfComPortCoreError& e) {
            EXPECT_EQ(e.Why(), EAfComPortCoreError::Reason::NoSuchDevice) << e.Message();
            EXPECT_EQ(e.Device(), device.value_or(""));
            EXPECT_NE(e.Message().find("COM" + std::to_string(c.number)), std::string::npos)
                << e.Message();
            std::printf("[ message  ] %s\n", e.Message().c_str());
        }
        EXPECT_FALSE(port.Active());
        EXPECT_EQ(port.OutFree(), 0);
        LineSetup::MapPorts();
    }
    // A failed open leaves nothing behind that stops the next one.
    OpenOn(line);
    ExpectExchange(line);
}

TEST_F(ComPortOpenClose, OpenSetsTheLineUp) {
    // The peer's pseudo-terminal starts cooked, at 38400 with XON/XOFF and echo: every value
    // below is the port's doing.
    line.Plug();
    EXPECT_FALSE(port.Active());
    OpenOn(line);
    EXPECT_EQ(port.OutFree(), TAfComPort::OutBufSize);
    std::map<std::string, std::string> settings = line.Settings();
    const std::pair<const char*, const char*> expected[] = {
        {"ispeed", "115200"}, {"ospeed", "115200"}, {"csize", "8"},  {"parenb", "0"},
        {"cstopb", "0"},      {"crtscts", "0"},     {"ixon", "0"},   {"ixoff", "0"},
        {"inpck", "0"},       {"istrip", "0"},      {"icrnl", "0"},  {"inlcr", "0"},
        {"igncr", "0"},       {"opost", "0"},       {"icanon", "0"}, {"echo", "0"},
        {"isig", "0"},        {"cread", "1"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(settings[name], value) << name;
}

TEST_F(ComPortOpenClose, APortOpensAgainAfterClose) {
    line.Plug();
    OpenOn(line);
    for (const bool freshLine : {false, true, false}) {
        SCOPED_TRACE(freshLine ? "fresh line" : "same line");
        port.Close();
        EXPECT_FALSE(port.Active());
        if (freshLine)
            line.Plug();
        port.Open();
        ASSERT_TRUE(port.Active());
        ExpectExchange(line);
    }
}

TEST_F(ComPortOpenClose, OpenOnAnOpenPortChangesNothing) {
    line.Plug();
    OpenOn(line);
    port.WriteString("[Led+13]");
    line.Write("[Kept]");
    ASSERT_TRUE(line.WaitHeld(6));
    port.Open();
    EXPECT_TRUE(port.Active());
    port.WriteString("[Led-13]");
    EXPECT_EQ(line.Read(16, 5000), "[Led+13][Led-13]");
    EXPECT_EQ(port.ReadString(), "[Kept]") << "what waited was dropped";
}

TEST_F(ComPortOpenClose, ComNumbersMoveThePortOnlyWhenTheyChange) {
    line.Plug();
    other.Plug();
    port.SetComNumber(static_cast<std::uint16_t>(line.Com()));
    EXPECT_EQ(port.ComNumber(), line.Com());
    EXPECT_FALSE(port.Active()) << "a number alone opens nothing";
    port.Open();

    // The number it holds: no close and open again, which would drop what waits.
    line.Write("[Kept]");
    ASSERT_TRUE(line.WaitHeld(6));
    port.SetComNumber(static_cast<std::uint16_t>(line.Com()));
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(port.ReadString(), "[Kept]");

    // Another number moves the open port there; the line it left gets nothing more.
    port.SetComNumber(static_cast<std::uint16_t>(other.Com()));
    ASSERT_TRUE(port.Active());
    ExpectExchange(other);
    EXPECT_EQ(line.Read(1, 200), "") << "the first line still got bytes";
}

TEST_F(ComPortOpenClose, OpenIsExclusive) {
    if (!LineSetup::SecondOpenRefused())
        GTEST_SKIP() << "this system lets a second handle open an open port (Wine does)";
    line.Plug();
    OpenOn(line);
    TAfComPort second(nullptr);
    second.SetComNumber(static_cast<std::uint16_t>(line.Com()));
    EXPECT_THROW(second.Open(), EAfComPortCoreError);
    EXPECT_FALSE(second.Active());
    port.Close();
    EXPECT_NO_THROW(second.Open());
    EXPECT_TRUE(second.Active());
}

TEST_F(ComPortOpenClose, CloseDropsWhatWasNotReadAndWhatWasNotSent) {
    line.Plug();
    OpenOn(line);
    line.Write("[Stale]");
    ASSERT_TRUE(line.WaitHeld(7));
    port.Close();
    port.Open();
    EXPECT_EQ(port.ReadString(), "") << "bytes received before the close came through";
    // What the first opening had on its way is not this one's: nothing reads it, and it is out
    // of the way of the wait below.
    Application->ProcessMessages();
    line.Write("[New]");
    ASSERT_TRUE(line.WaitHeld(5));
    EXPECT_EQ(port.ReadString(), "[New]");
}

TEST_F(ComPortOpenClose, CloseReturnsAtOnceWhileAReadWaits) {
    // An open port always waits for the next byte; a close that waited for that wait to time
    // out would hold the program (the console's window stays up while its port closes).
    line.Plug();
    double slowest = 0;
    for (int round = 0; round < 5; ++round) {
        OpenOn(line);
        ui.PumpFor(50); // the port is idle, its read under way
        const double started = NowMs();
        port.Close();
        const double ms = NowMs() - started;
        slowest = ms > slowest ? ms : slowest;
        EXPECT_LT(ms, 100) << "round " << round;
    }
    std::printf("[ measure  ] close of an idle open port: slowest of 5 %.1f ms\n", slowest);
    OpenOn(line);
    ExpectExchange(line);
}

} // namespace
} // namespace kxr::linetest
