// The serial component over a pseudo-terminal whose other end the test plays.
#include "Pty.h"
#include "UiDriver.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Exceptions.h>
#include <kxr/Sleep.h>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kxr;

namespace {

// Each test gets its own pseudo-terminal and a closed port, and plays the device on the far end
// through pty. SetUp only prepares the lookup and the name; a test that needs an open line calls
// OpenOn5 first.
class AfComPortTest : public testing::Test {
protected:
    void SetUp() override {
        // The lookup gives three outcomes: 5 leads to the pseudo-terminal, 6 to a path that cannot
        // be opened, and any other number to no device at all. The lambda holds this, so it must
        // not be called once the fixture is gone.
        TAfComPort::SetDeviceResolver([this](int number) -> std::optional<std::string> {
            if (number == 5)
                return pty.SlavePath();
            if (number == 6)
                return std::string("/nonexistent/kxr-test-device");
            return std::nullopt;
        });
        port.SetName("ComPort");
    }
    // The resolver is static and outlives the fixture, so it is cleared here; otherwise a later
    // Open would call into a destroyed object.
    void TearDown() override { TAfComPort::SetDeviceResolver({}); }

    // ASSERT_TRUE returns only from this helper. A test whose port did not open is marked failed
    // but still runs on.
    void OpenOn5() {
        port.SetComNumber(5);
        port.Open();
        ASSERT_TRUE(port.Active());
    }

    UiDriver& ui = UiDriver::Get();
    Pty pty;
    // Declared after pty and so destroyed before it: the port goes while its device still exists.
    TAfComPort port{nullptr};
};

TEST_F(AfComPortTest, OpenFailsCleanlyWithoutADevice) {
    // 0, 7 and 256 resolve to nothing, while 6 resolves to a missing path. Both kinds must end in
    // the same reason and leave the port closed.
    for (const std::uint16_t number : {0, 6, 7, 256}) {
        port.SetComNumber(number);
        try {
            port.Open();
            ADD_FAILURE() << "COM" << number << " opened";
        } catch (const EAfComPortCoreError& e) {
            EXPECT_EQ(e.Why(), EAfComPortCoreError::Reason::NoSuchDevice) << number;
        }
        EXPECT_FALSE(port.Active()) << number;
    }
}

TEST_F(AfComPortTest, OpensAPseudoTerminalDespiteItsMissingModemLines) {
    OpenOn5();
    port.Open(); // already open: nothing
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(port.OutFree(), TAfComPort::OutBufSize);
}

// The test sets no line parameters itself, so these are the values Open applies unasked: 115200
// baud, 8 data bits, no parity, one stop bit and no flow control.
TEST_F(AfComPortTest, OpenAppliesTheLineSettings) {
    OpenOn5();
    const Pty::Settings s = pty.LineSettings();
    EXPECT_EQ(s.baud, 115200u);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_FALSE(s.parity);
    EXPECT_FALSE(s.twoStopBits);
    EXPECT_FALSE(s.hardwareFlow);
    EXPECT_FALSE(s.softwareFlow);
    EXPECT_TRUE(s.raw) << "binary: no byte translated, stripped or taken as a signal";
}

// Both components live in one process, so the exclusion has to hold there too, not just between
// programs.
TEST_F(AfComPortTest, OpenIsExclusive) {
    OpenOn5();
    TAfComPort other(nullptr);
    other.SetComNumber(5);
    EXPECT_THROW(other.Open(), EAfComPortCoreError);
    EXPECT_FALSE(other.Active());
    // Closing must give up the claim on the device, and the earlier refusal must not stop the
    // second port from opening.
    port.Close();
    EXPECT_NO_THROW(other.Open());
}

// Number 5 does resolve to a device here, so the inactive port shows that setting the number does
// not open it.
TEST_F(AfComPortTest, ComNumberOnAClosedPortOnlyRecordsIt) {
    port.SetComNumber(5);
    EXPECT_EQ(port.ComNumber(), 5);
    EXPECT_FALSE(port.Active());
}

TEST_F(AfComPortTest, ClosedPortRefusesWritesAndReadsNothing) {
    try {
        port.WriteString("[Firmware?]");
        FAIL() << "no error";
    } catch (const EAfComPortError& e) {
        // The text "[Firmware?]" has 11 characters, and a closed port counts as having 0 bytes
        // free. The message ends with the name given in SetUp and a space.
        EXPECT_EQ(e.Message(), "Write data error [requested: 11, free: 0] - ComPort ");
    }
    EXPECT_EQ(port.ReadString(), "");
    port.PurgeRx();
    port.PurgeTx();
    port.Close();
    EXPECT_FALSE(port.Active());
}

TEST_F(AfComPortTest, WriteLeavesAtOnceByteForByte) {
    OpenOn5();
    std::string all;
    // All 256 values include zero, carriage return, line feed, Ctrl+C and XON/XOFF, which a line
    // not in raw mode could translate or swallow.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    port.WriteString(all);
    port.WriteString("");
    // No message is handled here: the bytes must already be on the line.
    EXPECT_EQ(pty.ReadAtLeast(256, 2s), all);
}

TEST_F(AfComPortTest, WholeSendQueueFitsOneByteMoreDoesNot) {
    OpenOn5();
    EXPECT_NO_THROW(port.WriteString(std::string(2048, 'x')));
    // The other end takes the 2048 bytes before the next write, so the refusal below reports a
    // full 2048 free.
    EXPECT_EQ(pty.ReadAtLeast(2048, 2s).size(), 2048u);
    try {
        port.WriteString(std::string(2049, 'y'));
        FAIL() << "no error";
    } catch (const EAfComPortError& e) {
        EXPECT_EQ(e.Message(), "Write data error [requested: 2049, free: 2048] - ComPort ");
    }
    // The oversized write is refused whole: not even the 2048 bytes that would have fitted may
    // reach the line.
    EXPECT_EQ(pty.ReadFor(100ms), "");
}

TEST_F(AfComPortTest, ReadTakesEverythingWaitingWithoutAnyMessage) {
    OpenOn5();
    // The length is given because a string built from the literal alone would end at the embedded
    // zero, as "[A".
    const std::string block("[A\0B]", 5);
    pty.Write(block);
    ASSERT_TRUE(pty.WaitUntilWaiting(block.size()));
    EXPECT_EQ(port.ReadString(), block);
    EXPECT_EQ(port.ReadString(), "");
}

TEST_F(AfComPortTest, ReceivePurgeDropsWaitingBytes) {
    OpenOn5();
    pty.Write("[Old]");
    ASSERT_TRUE(pty.WaitUntilWaiting(5));
    Application->ProcessMessages(); // no handler: taken in by the component, unread
    // The old bytes have already left the line for the component, so the purge must empty the
    // component's own store and not just the device's queue.
    port.PurgeRx();
    pty.Write("[New]");
    ASSERT_TRUE(pty.WaitUntilWaiting(5));
    EXPECT_EQ(port.ReadString(), "[New]");
}

TEST_F(AfComPortTest, EventsRunOnlyWhileMessagesAreHandled) {
    OpenOn5();
    std::vector<std::string> blocks;
    port.OnDataRecived = [&](TObject* sender, unsigned) {
        EXPECT_EQ(sender, &port);
        blocks.push_back(port.ReadString());
    };
    pty.Write("[Fir");
    SleepFor(60);
    pty.Write("mware=1]");
    // The pieces are 4 and 8 bytes long; 12 waiting means the first sleep took nothing off the
    // line.
    ASSERT_TRUE(pty.WaitUntilWaiting(12));
    SleepFor(60);
    EXPECT_TRUE(blocks.empty()) << "an event ran during the sleep";
    Application->ProcessMessages();
    // One ReadString in the handler takes both pieces, so a single event covers them.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], "[Firmware=1]");
}

TEST_F(AfComPortTest, OneEventAtATime) {
    OpenOn5();
    int depth = 0;
    int maxDepth = 0;
    std::string got;
    port.OnDataRecived = [&](TObject*, unsigned) {
        ++depth;
        // An event started inside another would bring depth to 2.
        maxDepth = std::max(maxDepth, depth);
        got += port.ReadString();
        // True only after "a". Once "b" has come the size is 2, so the handler does not write
        // again.
        if (got.size() == 1) {
            // More comes while this handler runs and handles messages itself.
            pty.Write("b");
            EXPECT_TRUE(pty.WaitUntilWaiting(1));
            // The event for "b" must be held back until this handler returns, and then still come:
            // depth is 1 both times and got becomes "ab".
            Application->ProcessMessages();
        }
        --depth;
    };
    pty.Write("a");
    ASSERT_TRUE(ui.PumpUntil([&] { return got.size() >= 2; }));
    EXPECT_EQ(got, "ab");
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(AfComPortTest, UnreadBytesAreAnnouncedAgainAfterAQuietTime) {
    OpenOn5();
    std::vector<unsigned> counts;
    std::chrono::steady_clock::time_point first;
    std::chrono::milliseconds gap{0};
    port.OnDataRecived = [&](TObject*, unsigned count) {
        counts.push_back(count);
        if (counts.size() == 1) {
            first = std::chrono::steady_clock::now(); // leave the bytes unread
        } else {
            gap = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - first);
            // Taking the bytes here leaves nothing to announce a third time.
            port.ReadString();
        }
    };
    pty.Write("xyz");
    ASSERT_TRUE(pty.WaitUntilWaiting(3));
    ASSERT_TRUE(ui.PumpUntil([&] { return counts.size() >= 2; }));
    EXPECT_EQ(counts[0], 3u);
    EXPECT_EQ(counts[1], 3u);
    // The lower bound rules out a repeat made at once, the upper one a repeat that comes too late
    // to be useful.
    EXPECT_GE(gap.count(), 150);
    EXPECT_LE(gap.count(), 1500);
}

TEST_F(AfComPortTest, NoEventAfterClose) {
    OpenOn5();
    int events = 0;
    port.OnDataRecived = [&](TObject*, unsigned) { ++events; };
    pty.Write("[Ready]");
    ASSERT_TRUE(pty.WaitUntilWaiting(7));
    port.Close();
    EXPECT_FALSE(port.Active());
    // Messages are handled for 400 ms so that an event already under way at the close would have
    // its chance to run.
    ui.PumpFor(400);
    EXPECT_EQ(events, 0);
    port.Close(); // closed: nothing
}

TEST_F(AfComPortTest, SendPurgeAndReopenKeepTheLineUsable) {
    OpenOn5();
    port.PurgeTx();
    port.WriteString("[Status?]");
    EXPECT_EQ(pty.ReadAtLeast(9, 2s), "[Status?]");
    port.Close();
    // The number is kept across the close, so Open finds the same device without another
    // SetComNumber.
    port.Open();
    port.WriteString("[Model?]");
    EXPECT_EQ(pty.ReadAtLeast(8, 2s), "[Model?]");
}

TEST_F(AfComPortTest, DtrAndRtsAreRaisedWhileOpen) {
    // A pseudo-terminal has no modem lines to look at: what the component asked for is checked.
    EXPECT_FALSE(port.DTR());
    EXPECT_FALSE(port.RTS());
    OpenOn5();
    EXPECT_TRUE(port.DTR());
    EXPECT_TRUE(port.RTS());
    port.Close();
    EXPECT_FALSE(port.DTR());
    EXPECT_FALSE(port.RTS());
}

TEST_F(AfComPortTest, CloseDropsWhatWasNotReadAndWhatWasNotSent) {
    OpenOn5();
    pty.Write("[Stale]");
    ASSERT_TRUE(pty.WaitUntilWaiting(7));
    port.Close();
    // The same pseudo-terminal is opened again, so "[Stale]" has to be discarded somewhere between
    // the close and the first read.
    port.Open();
    EXPECT_EQ(port.ReadString(), "") << "bytes received before the close came through";
    pty.Write("[New]");
    ASSERT_TRUE(pty.WaitUntilWaiting(5));
    EXPECT_EQ(port.ReadString(), "[New]");
}

// Active alone could not reveal a reopening, since a reopened port is active too; the six waiting
// bytes tell the two apart.
TEST_F(AfComPortTest, SettingTheNumberItHoldsDoesNothing) {
    OpenOn5();
    pty.Write("[Kept]");
    ASSERT_TRUE(pty.WaitUntilWaiting(6));
    port.SetComNumber(5); // a close and open again would drop what waits
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(port.ReadString(), "[Kept]");
}

} // namespace
