/*
 * Tests TAfComPort against a pseudo-terminal instead of a real device. The fixture's resolver
 * decides which COM numbers exist, the test plays the far end of the line through pty, and port is
 * the component under test. Handlers are expected to run only inside Application->ProcessMessages,
 * so a test either pumps messages through PumpUntil or deliberately handles none. Between them the
 * tests cover opening and line settings, the send limit, reading and purging, and when data events
 * come.
 */
#include "AfComPort.h"

#include "Application.h"
#include "Exceptions.h"
#include "Pty.h"
#include "Sleep.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <termios.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Each test gets a fresh pseudo-terminal and a closed port.
class AfComPortTest : public testing::Test {
protected:
    void SetUp() override {
        // Three cases: 5 is the pseudo-terminal, 6 resolves to a path that cannot be opened, and
        // every other number has no device at all.
        TAfComPort::SetDeviceResolver([this](int number) -> std::optional<std::string> {
            if (number == 5)
                return pty.SlavePath();
            if (number == 6)
                return std::string("/nonexistent/kxr-test-device");
            return std::nullopt;
        });
    }
    // The resolver is set on the class, not on one port, and captures this fixture; left in place
    // it would point at a destroyed object.
    void TearDown() override { TAfComPort::SetDeviceResolver({}); }

    // A helper has to return void for ASSERT_TRUE to be allowed in it.
    void OpenOn5() {
        port.SetComNumber(5);
        port.Open();
        ASSERT_TRUE(port.Active());
    }

    // Checks the condition before handling messages, so one that already holds runs no handler.
    // False means that the limit passed, and the caller has to check for it.
    template <typename Done> bool PumpUntil(Done done, std::chrono::milliseconds limit = 2s) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > limit.count())
                return false;
            Application->ProcessMessages();
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Declared before port, so it is destroyed after it: the port never outlives its line.
    Pty pty;
    TAfComPort port;
};

TEST_F(AfComPortTest, OpenFailsCleanlyWithoutADevice) {
    // 6 fails at opening the path, the other three at finding one; both have to end in the same
    // exception with the port inactive.
    for (const std::uint16_t number : {0, 6, 7, 256}) {
        port.SetComNumber(number);
        EXPECT_THROW(port.Open(), EAfComPortCoreError) << number;
        EXPECT_FALSE(port.Active()) << number;
    }
}

TEST_F(AfComPortTest, OpensAPseudoTerminalDespiteItsMissingModemLines) {
    OpenOn5();
    port.Open(); // already open: nothing
    EXPECT_TRUE(port.Active());
    // All of the send buffer is free: neither opening nor the second Open left anything in it.
    EXPECT_EQ(port.OutFree(), TAfComPort::OutBufSize);
}

TEST_F(AfComPortTest, OpenAppliesTheLineSettings) {
    OpenOn5();
    termios tio{};
    // On a pseudo-terminal the master reports the settings of its slave.
    ASSERT_EQ(tcgetattr(pty.MasterFd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B115200));
    // Compared as a whole field: on Linux CS7 shares a bit with CS8, so a plain bit test would
    // accept seven bits too.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(tio.c_cflag & PARENB);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_TRUE(tio.c_cflag & CREAD);
    // With software flow control on, the XON and XOFF bytes would be swallowed instead of passed
    // on as data.
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF | IXANY));
    // Binary: no byte is translated, stripped or taken as a signal or a line edit.
    EXPECT_FALSE(tio.c_iflag & (ISTRIP | INLCR | IGNCR | ICRNL | INPCK | PARMRK));
    EXPECT_FALSE(tio.c_oflag & OPOST);
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
}

// The second port is refused while the first holds the device, and the same object can open it
// once Close has let go.
TEST_F(AfComPortTest, OpenIsExclusive) {
    OpenOn5();
    TAfComPort other;
    other.SetComNumber(5);
    EXPECT_THROW(other.Open(), EAfComPortCoreError);
    EXPECT_FALSE(other.Active());
    port.Close();
    EXPECT_NO_THROW(other.Open());
}

TEST_F(AfComPortTest, ComNumberOnAClosedPortOnlyRecordsIt) {
    port.SetComNumber(5);
    EXPECT_EQ(port.ComNumber(), 5);
    EXPECT_FALSE(port.Active());
}

TEST_F(AfComPortTest, ClosedPortRefusesWritesAndReadsNothing) {
    // Caught by hand and not with EXPECT_THROW because the text matters: "[Firmware?]" is 11
    // bytes, and a closed port has 0 free.
    try {
        port.WriteString("[Firmware?]");
        FAIL() << "no error";
    } catch (const EAfComPortError& e) {
        EXPECT_EQ(e.Message(), "Write data error [requested: 11, free: 0] - ComPort ");
    }
    EXPECT_EQ(port.ReadString(), "");
    // On a closed port these three must do nothing; an exception from any of them would fail the
    // test.
    port.PurgeRx();
    port.PurgeTx();
    port.Close();
}

TEST_F(AfComPortTest, WriteLeavesAtOnceByteForByte) {
    OpenOn5();
    std::string all;
    // Every byte value, among them zero, CR, LF, XON and XOFF, which a terminal not in raw mode
    // would change or swallow.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    port.WriteString(all);
    // An empty write must neither throw nor add a byte; the exact comparison below would show one.
    port.WriteString("");
    // No message is handled here: the bytes must already be on the line.
    EXPECT_EQ(pty.ReadAtLeast(256, 2s), all);
}

TEST_F(AfComPortTest, WholeSendQueueFitsOneByteMoreDoesNot) {
    OpenOn5();
    EXPECT_NO_THROW(port.WriteString(std::string(2048, 'x')));
    // Reading everything empties the line again, so the error below can report the full 2048 as
    // free.
    EXPECT_EQ(pty.ReadAtLeast(2048, 2s).size(), 2048u);
    try {
        port.WriteString(std::string(2049, 'y'));
        FAIL() << "no error";
    } catch (const EAfComPortError& e) {
        EXPECT_EQ(e.Message(), "Write data error [requested: 2049, free: 2048] - ComPort ");
    }
    // A write that is too long is refused whole: not even its first 2048 bytes may turn up.
    EXPECT_EQ(pty.ReadFor(100ms), "");
}

TEST_F(AfComPortTest, ReadTakesEverythingWaitingWithoutAnyMessage) {
    OpenOn5();
    // The length is given because a string made from the bare literal would end at the zero byte,
    // after "[A".
    pty.Write(std::string("[A\0B]", 5));
    // Gives the bytes time to reach the port's side; no message is handled, so ReadString has to
    // fetch them itself.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(port.ReadString(), std::string("[A\0B]", 5));
    EXPECT_EQ(port.ReadString(), "");
}

TEST_F(AfComPortTest, ReceivePurgeDropsWaitingBytes) {
    OpenOn5();
    pty.Write("[Old]");
    std::this_thread::sleep_for(50ms);
    Application->ProcessMessages(); // taken into the component, unread
    // Has to drop what the component already holds, not just what waits in the kernel.
    port.PurgeRx();
    pty.Write("[New]");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(port.ReadString(), "[New]");
}

TEST_F(AfComPortTest, EventsRunOnlyWhileMessagesAreHandled) {
    OpenOn5();
    std::vector<std::string> blocks;
    port.OnDataRecived = [&](TAfComPort* sender, unsigned) {
        EXPECT_EQ(sender, &port);
        blocks.push_back(port.ReadString());
    };
    pty.Write("[Fir");
    // The project's Sleep, unlike sleep_for in the other tests, is itself under test here: it must
    // let no handler run.
    Sleep(60);
    pty.Write("mware=1]");
    Sleep(60);
    EXPECT_TRUE(blocks.empty()) << "an event ran during Sleep";
    Application->ProcessMessages();
    // Both parts arrived before any message was handled, so one event covers them and the text
    // comes out joined.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], "[Firmware=1]");
}

// The handler for "a" writes "b" and handles messages itself. The event for "b" has to wait until
// that handler returns: run inside it, depth would reach 2. The byte must not be lost either, so a
// later event brings got to "ab".
TEST_F(AfComPortTest, OneEventAtATime) {
    OpenOn5();
    int depth = 0;
    int maxDepth = 0;
    std::string got;
    port.OnDataRecived = [&](TAfComPort*, unsigned) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        got += port.ReadString();
        // True only for the first byte, so the second event does not write again.
        if (got.size() == 1) {
            // More comes while this handler runs and handles messages itself.
            pty.Write("b");
            std::this_thread::sleep_for(30ms);
            Application->ProcessMessages();
        }
        --depth;
    };
    pty.Write("a");
    ASSERT_TRUE(PumpUntil([&] { return got.size() >= 2; }));
    EXPECT_EQ(got, "ab");
    EXPECT_EQ(maxDepth, 1);
}

// The first event leaves its bytes unread, and with no new data a second one must come, again with
// a count of 3: the count is what waits, not what is new.
TEST_F(AfComPortTest, UnreadBytesAreAnnouncedAgainAfterAQuietTime) {
    OpenOn5();
    std::vector<unsigned> counts;
    QElapsedTimer since;
    qint64 gap = 0;
    port.OnDataRecived = [&](TAfComPort*, unsigned count) {
        counts.push_back(count);
        if (counts.size() == 1) {
            since.start(); // leave the bytes unread
        } else {
            gap = since.elapsed();
            port.ReadString();
        }
    };
    pty.Write("xyz");
    ASSERT_TRUE(PumpUntil([&] { return counts.size() >= 2; }));
    EXPECT_EQ(counts[0], 3u);
    EXPECT_EQ(counts[1], 3u);
    // The lower bound shows that the repeat is not immediate; the upper one leaves room for a slow
    // machine.
    EXPECT_GE(gap, 150);
    EXPECT_LE(gap, 1500);
}

TEST_F(AfComPortTest, NoEventAfterClose) {
    OpenOn5();
    int events = 0;
    port.OnDataRecived = [&](TAfComPort*, unsigned) { ++events; };
    pty.Write("[Ready]");
    // The bytes are given time to arrive before Close, so an event could be due when the port
    // closes.
    std::this_thread::sleep_for(30ms);
    port.Close();
    EXPECT_FALSE(port.Active());
    // The condition never holds, so this handles messages for the full 400 ms; the false it
    // returns is expected.
    PumpUntil([] { return false; }, 400ms);
    EXPECT_EQ(events, 0);
    port.Close(); // closed: nothing
}

TEST_F(AfComPortTest, SendPurgeAndReopenKeepTheLineUsable) {
    OpenOn5();
    // Purging with nothing queued must not disturb the write that follows.
    port.PurgeTx();
    port.WriteString("[Status?]");
    EXPECT_EQ(pty.ReadAtLeast(9, 2s), "[Status?]");
    port.Close();
    // Opened again without SetComNumber: the number has to survive Close.
    port.Open();
    port.WriteString("[Model?]");
    EXPECT_EQ(pty.ReadAtLeast(8, 2s), "[Model?]");
}

} // namespace
