/*
 * Drives DeviceExchange over pseudo-terminals: the port opens the slave end under a COM number,
 * while a scripted peer, or the test itself, plays the keyboard at the master end. The main
 * fixture joins one exchange to a log view, a traffic record and a last-block string, so a test
 * can compare what crossed the line with what was shown, recorded and kept. Received bytes reach
 * the exchange through the port's event, so a test has to let messages be handled before it looks
 * at them. LostLineTest reuses that fixture for a line that hangs up, and TwoExchangesTest runs
 * two ports side by side. The device resolver is static state of the port class: set before the
 * ports open, cleared after they close.
 */
#include "DeviceExchange.h"

#include "ProcessCpu.h"
#include "Pty.h"
#include "SavedTraffic.h"
#include "ScriptedPeer.h"
#include "TrafficLog.h"
#include "TrafficRecord.h"
#include "UiDriver.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Exceptions.h>
#include <kxr/Form.h>
#include <kxr/RichEdit.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kxr;

namespace {

// What the exchange needs of the main window: a visible log view and the port,
// opened on a pseudo-terminal whose other end plays the keyboard.
class DeviceExchangeTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before Open below, which needs the path. Only COM3 leads to the pseudo-terminal;
        // every other number has no device.
        TAfComPort::SetDeviceResolver([this](int number) -> std::optional<std::string> {
            if (number == 3)
                return pty.SlavePath();
            return std::nullopt;
        });
        form.SetBounds(0, 0, 600, 400);
        rtf.SetBounds(0, 40, 400, 300);
        form.Show();
        exchange.LogReceived(true); // as the link does once it has shown the console
        port.SetName("ComPort");
        port.SetComNumber(3);
        port.Open();
    }

    // The resolver is static and captures this fixture, so it is cleared here; left in place, it
    // would outlive the fixture and point at a destroyed one.
    void TearDown() override {
        port.Close();
        TAfComPort::SetDeviceResolver({});
    }

    // Narrows each UTF-16 unit to one char, which is right only for ASCII. A test that expects
    // other characters compares ui.ShownText itself, as the zero byte test does.
    std::string Shown() {
        const std::u16string text = ui.ShownText(rtf);
        return std::string(text.begin(), text.end());
    }

    // The session's record as saved and read back, the blocks received one after another on a
    // port joined.
    using Traffic = SavedTrafficEntry;
    std::vector<Traffic> Recorded() {
        std::string text;
        record.Write("test", [&](std::string_view piece) { text += piece; });
        const SavedTraffic saved = ReadSavedTraffic(text);
        // A bad line fails the test but does not stop it. The streamed part is evaluated only on
        // failure, so badLine is dereferenced only when it holds a value.
        EXPECT_FALSE(saved.badLine) << *saved.badLine;
        return JoinedTraffic(saved.entries);
    }

    UiDriver& ui = UiDriver::Get();
    Pty pty;
    TForm form;
    TRichEdit& rtf = *new TRichEdit(&form);
    TAfComPort port{nullptr};
    TrafficLog log{rtf};
    TrafficRecord record;
    // The exchange writes the latest received block here. Tests read it, wait for it to fill, and
    // in one case preset it to see it emptied.
    std::string lastBlock;
    // Declared last because it is given the port, block, log and record above: members are built
    // in order of declaration and destroyed in reverse, so the exchange goes before what it uses.
    DeviceExchange exchange{port, lastBlock, &log, &record};
};

TEST_F(DeviceExchangeTest, EveryFrameWrittenAndEveryBlockReadIsRecordedWithItsPort) {
    ScriptedPeer peer(pty);
    peer.AnswerOnce("[Status?]", {{20ms, "[Ready]"}});
    ASSERT_TRUE(exchange.Query("Status?", "Ready"));
    // The explicit length 4 keeps the zero byte, at which a plain literal would end. With "[O"
    // before it, the two pieces make the 6-byte entry expected below.
    peer.AnswerOnce("[Led+Al]", {{0ms, "[O"}, {40ms, std::string("k\0\x1B]", 4)}});
    exchange.SendCommand("Led+Al", 2000);
    // SendCommand does not wait for the reply; handling messages is what lets the command finish,
    // by its reply or by its wait running out.
    while (!exchange.CommandOver())
        Application->HandleMessage();
    EXPECT_TRUE(exchange.TakeAnswer().complete);
    peer.AnswerOnce("[SerialNo?]", {{20ms, "[SerialNo=A0042]"}});
    EXPECT_EQ(exchange.ReadSerialNumber(), "A0042");
    exchange.Send("Buzzer+");
    // The lengths of the four frames, 37 bytes in all. Send waits for no reply, so the peer may
    // not have read the last frame yet when it returns.
    EXPECT_EQ(peer.WaitFor(9 + 8 + 11 + 9), "[Status?][Led+Al][SerialNo?][Buzzer+]");

    const std::vector<Traffic> expected = {
        {true, 3, "[Status?]"},   {false, 3, "[Ready]"},
        {true, 3, "[Led+Al]"},    {false, 3, std::string("[Ok\0\x1B]", 6)},
        {true, 3, "[SerialNo?]"}, {false, 3, "[SerialNo=A0042]"},
        {true, 3, "[Buzzer+]"},
    };
    EXPECT_EQ(Recorded(), expected);
}

TEST_F(DeviceExchangeTest, WhatNeverWentOverTheLineIsNotRecorded) {
    // Bytes purged before a query, a frame refused whole, an event that found nothing.
    pty.Write("[Stale]");
    // Makes sure all 7 bytes are in the driver before the query; bytes arriving after the purge
    // would count as a reply.
    ASSERT_TRUE(pty.WaitUntilWaiting(7));
    ScriptedPeer peer(pty);
    EXPECT_FALSE(exchange.Query("Status?", "Ready"));
    // 3000 characters and two brackets make 3002 bytes, more than the port's 2048 free, so nothing
    // of the frame goes out and nothing is recorded.
    EXPECT_THROW(exchange.Send(std::string(3000, 'A')), EAfComPortError);
    port.OnDataRecived(&port, 0);
    EXPECT_EQ(Recorded(), (std::vector<Traffic>{{true, 3, "[Status?]"}}));
}

TEST_F(DeviceExchangeTest, ReplyWithinTheWaitPasses) {
    ScriptedPeer peer(pty);
    peer.AnswerOnce("[Status?]", {{50ms, "[Ready]"}});
    EXPECT_TRUE(exchange.Query("Status?", "Ready"));
    EXPECT_EQ(lastBlock, "[Ready]");
    EXPECT_EQ(peer.Received(), "[Status?]");
    // The query itself is not logged, its reply is.
    EXPECT_EQ(Shown(), "[Ready]\n");
}

// The reply wait has to end before 300 ms for this to fail, yet outlast the 150 ms reply that
// passes in TwoExchangesTest. A late block is not lost: the next handled messages deliver it as
// usual.
TEST_F(DeviceExchangeTest, LateReplyFailsThenLandsInTheBufferAndTheLog) {
    ScriptedPeer peer(pty);
    peer.AnswerOnce("[Status?]", {{300ms, "[Ready]"}});
    EXPECT_FALSE(exchange.Query("Status?", "Ready"));
    EXPECT_EQ(lastBlock, "");
    EXPECT_EQ(Shown(), "");
    ASSERT_TRUE(ui.PumpUntil([this] { return !lastBlock.empty(); }));
    EXPECT_EQ(lastBlock, "[Ready]");
    EXPECT_EQ(Shown(), "[Ready]\n");
}

// The whole block is tested, not just its start: two bytes after the closing bracket make the
// reply fail, though the block is kept with them.
TEST_F(DeviceExchangeTest, CrLfAfterTheFrameFails) {
    ScriptedPeer peer(pty);
    peer.AnswerOnce("[Status?]", {{30ms, "[Ready]\r\n"}});
    EXPECT_FALSE(exchange.Query("Status?", "Ready"));
    EXPECT_EQ(lastBlock, "[Ready]\r\n");
}

// Both pieces are in before the block is read, so they count as one reply. The next test shows the
// opposite, where a message is handled between them.
TEST_F(DeviceExchangeTest, PiecesThatCameDuringTheWaitAreOneBlock) {
    ScriptedPeer peer(pty);
    peer.AnswerOnce("[Firmware?]", {{20ms, "[Firm"}, {40ms, "ware=2.10]"}});
    EXPECT_EQ(exchange.ReadFirmware(), "2.10");
    EXPECT_EQ(lastBlock, "[Firmware=2.10]");
}

TEST_F(DeviceExchangeTest, ReplyInTwoEventsFailsKeepingOnlyTheLastPart) {
    ScriptedPeer peer(pty);
    peer.AnswerOnce("[Firmware?]", {{30ms, "[Fir"}});
    // The rest of the reply comes in while the first event is being handled, so the
    // same message pump raises a second event for it before the test.
    int events = 0;
    // Takes the place of the port's handler, so it has to call DataReceived itself. The first call
    // takes "[Fir"; the remaining 11 bytes are then put in the driver before the handler returns,
    // which brings the second event.
    port.OnDataRecived = [&](TObject*, unsigned) {
        exchange.DataReceived();
        if (++events == 1) {
            pty.Write("mware=2.10]");
            EXPECT_TRUE(pty.WaitUntilWaiting(11));
        }
    };
    EXPECT_EQ(exchange.ReadFirmware(), std::nullopt);
    EXPECT_EQ(events, 2);
    // A new block replaces the last one and is not appended to it, so the reading tests
    // "mware=2.10]" alone and gives no value. The log shows both parts, each ending its own line.
    EXPECT_EQ(lastBlock, "mware=2.10]");
    EXPECT_EQ(Shown(), "[Fir\nmware=2.10]\n");
}

// An empty value is still a value: "[Firmware=]" gives "", not nullopt. A name in the wrong case
// or a missing closing bracket gives nullopt.
TEST_F(DeviceExchangeTest, ReadingsGiveTheValueOfAReplyThatPasses) {
    struct Case {
        std::string query;
        std::string reply;
        std::optional<std::string> value;
    };
    ScriptedPeer peer(pty);
    for (const Case& c : {
             Case{"[Firmware?]", "[Firmware=2.10]", "2.10"},
             Case{"[Firmware?]", "[Firmware=]", ""},
             Case{"[SerialNo?]", "[SerialNo=A0042]", "A0042"},
             Case{"[SerialNo?]", "[serialno=9]", std::nullopt},
             Case{"[Firmware?]", "[Firmware=3.0", std::nullopt},
         }) {
        peer.AnswerOnce(c.query, {{20ms, c.reply}});
        const std::optional<std::string> value =
            c.query == "[Firmware?]" ? exchange.ReadFirmware() : exchange.ReadSerialNumber();
        EXPECT_EQ(value, c.value) << c.reply;
    }
    // One query per case, in order: a reply that fails is not asked for again.
    EXPECT_EQ(peer.Received(), "[Firmware?][Firmware?][SerialNo?][SerialNo?][Firmware?]");
}

// The peer has no answer set, so both waits run out. No block came, so the log does not even get a
// line break.
TEST_F(DeviceExchangeTest, NoReplyGivesNoValue) {
    ScriptedPeer peer(pty);
    EXPECT_EQ(exchange.ReadFirmware(), std::nullopt);
    EXPECT_EQ(exchange.ReadSerialNumber(), std::nullopt);
    EXPECT_EQ(Shown(), "");
}

TEST_F(DeviceExchangeTest, BytesWaitingBeforeAQueryArePurgedUnlogged) {
    // Unread bytes in the driver: written while no message was handled.
    pty.Write("[Stale]");
    ASSERT_TRUE(pty.WaitUntilWaiting(7));
    ScriptedPeer peer(pty);
    peer.AnswerOnce("[Status?]", {{30ms, "[Ready]"}});
    EXPECT_TRUE(exchange.Query("Status?", "Ready"));
    EXPECT_EQ(lastBlock, "[Ready]");
    EXPECT_EQ(Shown(), "[Ready]\n");
}

// Each case has its own peer, but all share the port and the exchange, so what one case leaves on
// the line must be gone before the next. In the last case the wait ends at 300 ms with "[O" in
// hand: the part is returned and marked incomplete.
TEST_F(DeviceExchangeTest, ACommandsReplyIsWhatCameAfterItUpToTheBlockThatEndsIt) {
    struct Case {
        const char* name;
        std::string waiting; // unread in the driver when the command goes out
        std::vector<LinePeer::Write> answer;
        int waitMs;
        std::string reply;
        bool complete;
    };
    const Case cases[] = {
        {"in one block", "", {{0ms, "[Ok]"}}, 2000, "[Ok]", true},
        {"in pieces", "", {{20ms, "[O"}, {40ms, "k]"}}, 2000, "[Ok]", true},
        {"after bytes that waited", "[Stale]", {{20ms, "[Ok]"}}, 2000, "[Ok]", true},
        {"what follows the end is not its",
         "",
         {{0ms, "[Ok]"}, {100ms, "[Next]"}},
         2000,
         "[Ok]",
         true},
        {"too late", "", {{20ms, "[O"}, {600ms, "k]"}}, 300, "[O", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.waiting.empty()) {
            pty.Write(c.waiting);
            ASSERT_TRUE(pty.WaitUntilWaiting(c.waiting.size()));
        }
        ScriptedPeer peer(pty);
        peer.AnswerOnce("[Led+Al]", c.answer);
        exchange.SendCommand("Led+Al", c.waitMs);
        while (!exchange.CommandOver())
            Application->HandleMessage();
        const DeviceExchange::Answer answer = exchange.TakeAnswer();
        EXPECT_EQ(answer.reply, c.reply);
        EXPECT_EQ(answer.complete, c.complete);
        // A wait that ran out must have lasted its full time, 300 ms in the last case; a complete
        // reply may come at once.
        EXPECT_GE(answer.ms, c.complete ? 0 : c.waitMs);
        EXPECT_EQ(peer.WaitFor(8), "[Led+Al]");
        // Whatever the keyboard still sends goes before the next case.
        ui.PumpFor(700);
        port.PurgeRx();
    }
}

// With no peer here, the test reads the master end itself. Send adds the two brackets, 8 bytes in
// all, and no line end follows on the wire or in the log.
TEST_F(DeviceExchangeTest, SendSendsExactlyTheFrameAndLogsItRed) {
    exchange.Send("Led+13");
    EXPECT_EQ(pty.ReadAtLeast(8, 2s), "[Led+13]");
    EXPECT_EQ(pty.ReadFor(100ms), "");
    EXPECT_EQ(Shown(), "[Led+13]");
    for (const TColor colour : ui.ShownColours(rtf))
        EXPECT_EQ(colour, Rgb(255, 0, 0));
}

TEST_F(DeviceExchangeTest, SendLeavesBeforeAnyMessageIsHandled) {
    // No pump between the write and the peer's read: the bytes left at once.
    exchange.Send("[Buzzer+]");
    // A text that already has its brackets goes out as it is, 9 bytes, without a second pair.
    EXPECT_EQ(pty.ReadAtLeast(9, 2s), "[Buzzer+]");
}

// No bare "[]" goes out, and the log stays empty.
TEST_F(DeviceExchangeTest, SendOfAnEmptyTextDoesNothing) {
    exchange.Send("");
    EXPECT_EQ(pty.ReadFor(100ms), "");
    EXPECT_EQ(Shown(), "");
}

// Send leaves its log line open; the reply is added to it, and the received block then ends the
// line.
TEST_F(DeviceExchangeTest, ReplyToACommandContinuesItsLogLine) {
    ScriptedPeer peer(pty);
    peer.AnswerOnce("[Model?]", {{10ms, "[Model=X1]"}});
    exchange.Send("Model?");
    ASSERT_TRUE(ui.PumpUntil([this] { return !lastBlock.empty(); }));
    EXPECT_EQ(Shown(), "[Model?][Model=X1]\n");
}

// The log comes before the write, so the frame is shown although it was refused. The read at the
// end proves that not even the first 2048 bytes were sent.
TEST_F(DeviceExchangeTest, OversizedCommandIsLoggedThenRefusedWhole) {
    const std::string text(3000, 'A');
    try {
        exchange.Send(text);
        FAIL() << "no write error";
    } catch (const EAfComPortError& e) {
        EXPECT_EQ(e.Message(), "Write data error [requested: 3002, free: 2048] - ComPort ");
    }
    EXPECT_EQ(Shown(), "[" + text + "]");
    EXPECT_EQ(pty.ReadFor(150ms), "");
}

TEST_F(DeviceExchangeTest, ZeroByteInAReplyIsKeptExactly) {
    ScriptedPeer peer(pty);
    // Split in two because "\05" would be read as a single octal escape. The length counts 10
    // bytes of "[Firmware=", then 1, the zero byte, 5 and the bracket: 14.
    const std::string reply("[Firmware=1\0"
                            "5]",
                            14);
    peer.AnswerOnce("[Firmware?]", {{20ms, reply}});
    EXPECT_EQ(exchange.ReadFirmware(), std::string("1\0"
                                                   "5",
                                                   3));
    EXPECT_EQ(lastBlock, reply);
    // The log shows the zero byte as a visible mark, while the block and the value keep the byte
    // itself. The mark is not ASCII, so Shown() would garble it.
    EXPECT_EQ(ui.ShownText(rtf), u"[Firmware=1\u27E8NUL\u27E95]\n");
}

TEST_F(DeviceExchangeTest, ReceivedBlocksAreLoggedOnlyOnceTheLinkSaysSo) {
    // Before the console is shown (the search's probes), what comes in is taken and recorded
    // but not logged, whatever the log's view shows.
    exchange.LogReceived(false);
    ScriptedPeer peer(pty);
    peer.AnswerOnce("[Status?]", {{20ms, "[Ready]"}});
    EXPECT_TRUE(exchange.Query("Status?", "Ready"));
    EXPECT_EQ(lastBlock, "[Ready]");
    EXPECT_EQ(Shown(), "");
    exchange.LogReceived(true);
    peer.AnswerOnce("[Status?]", {{20ms, "[Ready]"}});
    EXPECT_TRUE(exchange.Query("Status?", "Ready"));
    EXPECT_EQ(Shown(), "[Ready]\n");
    // Two queries and two replies: the first reply is in the record although it was not logged.
    EXPECT_EQ(Recorded().size(), 4u);
}

// An empty event still counts as a block: it overwrites the earlier reply with nothing and ends
// the open log line.
TEST_F(DeviceExchangeTest, AnEventThatFindsNothingEmptiesTheReplyAndLogsALineBreak) {
    lastBlock = "[Ready]";
    log.Log("[Led+13]", clRed);
    // The data-received handler as the port runs it, with nothing left to read.
    port.OnDataRecived(&port, 0);
    EXPECT_EQ(lastBlock, "");
    EXPECT_EQ(Shown(), "[Led+13]\n");
}

// The device goes away while the port is open; the first thing that notices may be the
// message loop (the line hangs up) or a command written to it.
class LostLineTest : public DeviceExchangeTest, public testing::WithParamInterface<bool> {};

TEST_P(LostLineTest, PortLetsTheLineGoAndRefusesCommandsAtOnce) {
    const bool writeFirst = GetParam();
    int lost = 0;
    port.OnLineLost = [&](TObject* sender) {
        EXPECT_EQ(sender, &port);
        ++lost;
    };
    {
        // The inner scope ends the peer before the master end is closed, so it is no longer
        // working on that end.
        ScriptedPeer peer(pty);
        peer.AnswerOnce("[Status?]", {{20ms, "[Ready]"}});
        ASSERT_TRUE(exchange.Query("Status?", "Ready"));
    }
    pty.CloseMaster();
    if (writeFirst) {
        // The first write after the hang-up does not throw; the loss is told through OnLineLost
        // once messages are handled.
        EXPECT_NO_THROW(exchange.Send("Buzzer+"));
    }
    ASSERT_TRUE(ui.PumpUntil([&] { return lost > 0; })) << "the loss was not told";
    EXPECT_FALSE(port.Active());

    // Let go, the line keeps nobody busy: a second of the message loop sleeps.
    const double cpuBefore = CpuSeconds();
    ui.PumpFor(1000);
    // A descriptor that has hung up stays ready, so a loop still polling it would spin and use
    // close to the whole second of processor time.
    EXPECT_LT(CpuSeconds() - cpuBefore, 0.3) << "busy loop on a lost line";
    EXPECT_EQ(lost, 1) << "told once";

    // A command is refused at once, as on a port that is not open, after it was logged.
    try {
        exchange.Send("Led+13");
        FAIL() << "no write error on a lost line";
    } catch (const EAfComPortError& e) {
        // The 8 bytes of "[Led+13]" meet 0 free, unlike the 2048 of an open port.
        EXPECT_EQ(e.Message(), "Write data error [requested: 8, free: 0] - ComPort ");
    }
    const std::string shown = Shown();
    EXPECT_EQ(shown.substr(shown.size() - 8), "[Led+13]");
    // On a lost line Query throws instead of returning false, so the caller can tell it from a
    // keyboard that does not answer. Reading gives an empty string, and closing again does no
    // harm.
    EXPECT_THROW(exchange.Query("Status?", "Ready"), EAfComPortError);
    EXPECT_EQ(port.ReadString(), "");
    port.Close();
    EXPECT_FALSE(port.Active());
}

// false lets the message loop meet the hang-up first, true a written command; the names tell the
// two runs apart in the test output.
INSTANTIATE_TEST_SUITE_P(FirstNoticedBy, LostLineTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Write" : "MessageLoop";
                         });

// Two keyboards at once, each on its own port with an exchange that keeps its own last block:
// no log, as in kxr-check.
class TwoExchangesTest : public testing::Test {
protected:
    void SetUp() override {
        TAfComPort::SetDeviceResolver([this](int number) -> std::optional<std::string> {
            // COM3 and COM4 lead to ptys[0] and ptys[1], matching the numbers given to the ports
            // below.
            if (number == 3 || number == 4)
                return ptys[number - 3].SlavePath();
            return std::nullopt;
        });
        for (int i = 0; i < 2; ++i) {
            ports[i].SetComNumber(static_cast<std::uint16_t>(3 + i));
            ports[i].Open();
        }
    }
    void TearDown() override {
        for (TAfComPort& port : ports)
            port.Close();
        TAfComPort::SetDeviceResolver({});
    }

    UiDriver& ui = UiDriver::Get();
    Pty ptys[2];
    TAfComPort ports[2]{TAfComPort{nullptr}, TAfComPort{nullptr}};
    std::string blocks[2];
    DeviceExchange exchanges[2]{{ports[0], blocks[0], nullptr}, {ports[1], blocks[1], nullptr}};
};

// Both queries go out before the single wait, which serves both ports. Each exchange then tests
// its own block: "[Model=KXR38]" passes for "Model=" and gives "KXR38".
TEST_F(TwoExchangesTest, QueriesAskedOfBothWithOneWaitEachTestTheirOwnReply) {
    ScriptedPeer first(ptys[0]);
    ScriptedPeer second(ptys[1]);
    first.AnswerOnce("[Model?]", {{20ms, "[Model=KXR38]"}});
    second.AnswerOnce("[Model?]", {{150ms, "[Model=KXR40]"}});
    exchanges[0].Ask("Model?");
    exchanges[1].Ask("Model?");
    DeviceExchange::AwaitReplies();
    EXPECT_TRUE(exchanges[0].Replied("Model="));
    EXPECT_TRUE(exchanges[1].Replied("Model="));
    EXPECT_EQ(exchanges[0].ReplyValue("Model="), "KXR38");
    EXPECT_EQ(exchanges[1].ReplyValue("Model="), "KXR40");
    EXPECT_EQ(exchanges[1].LastBlock(), "[Model=KXR40]");
}

// The quick reply ends at its "[Ok]", so the "[Later]" that follows is not part of it. The slow
// one has only "[O" until its second piece at 300 ms, and the first pump must not end it early.
TEST_F(TwoExchangesTest, CommandsOutOnBothAreCollectedEachUntilItsOwnReplyEnds) {
    ScriptedPeer slow(ptys[0]);
    ScriptedPeer quick(ptys[1]);
    slow.AnswerOnce("[Led+Al]", {{40ms, "[O"}, {300ms, "k]"}});
    quick.AnswerOnce("[Led+Al]", {{20ms, "[Ok]"}, {100ms, "[Later]"}});
    exchanges[0].SendCommand("Led+Al", 3000);
    exchanges[1].SendCommand("Led+Al", 3000);
    ASSERT_TRUE(ui.PumpUntil([this] { return exchanges[1].CommandOver(); }, 3000));
    const DeviceExchange::Answer quickAnswer = exchanges[1].TakeAnswer();
    EXPECT_FALSE(exchanges[0].CommandOver()) << "the slow keyboard's reply is not in yet";
    ASSERT_TRUE(ui.PumpUntil([this] { return exchanges[0].CommandOver(); }, 3000));
    const DeviceExchange::Answer slowAnswer = exchanges[0].TakeAnswer();

    EXPECT_EQ(quickAnswer.reply, "[Ok]");
    EXPECT_TRUE(quickAnswer.complete);
    EXPECT_EQ(slowAnswer.reply, "[Ok]");
    EXPECT_TRUE(slowAnswer.complete);
    EXPECT_LT(quickAnswer.ms, slowAnswer.ms);
}

TEST_F(TwoExchangesTest, EachCommandsWaitEndsOnItsOwn) {
    ScriptedPeer silent(ptys[0]);
    ScriptedPeer quick(ptys[1]);
    quick.AnswerOnce("[Buzzer+]", {{0ms, "[Ok]"}});
    exchanges[0].SendCommand("Buzzer+", 300);
    // A wait of 60000 ms is far longer than the 3000 ms the test pumps, so this command can be
    // over in time only through its reply.
    exchanges[1].SendCommand("Buzzer+", 60000);
    ASSERT_TRUE(ui.PumpUntil([this] { return exchanges[0].CommandOver(); }, 3000));
    const DeviceExchange::Answer none = exchanges[0].TakeAnswer();
    EXPECT_EQ(none.reply, "");
    EXPECT_FALSE(none.complete);
    EXPECT_GE(none.ms, 300);
    // The other wait was not cut short by it, and its reply was taken while the first waited.
    ASSERT_TRUE(exchanges[1].CommandOver());
    EXPECT_TRUE(exchanges[1].TakeAnswer().complete);
}

} // namespace
