// When data-received events run: only while messages are handled, one at a time, again after
// the quiet time, inside a modal loop, after the user's waiting input, never after Close, and
// never to find nothing a handler has already read.
#include "FloodPattern.h"
#include "PortFixture.h"

#include <kxr/Application.h>
#include <kxr/Dialogs.h>
#include <kxr/Edit.h>
#include <kxr/Form.h>
#include <kxr/Sleep.h>

#include <cstdio>
#include <vector>

namespace kxr::linetest {
namespace {

using ComPortDelivery = PortFixture;

TEST_F(ComPortDelivery, EventsRunOnlyWhileMessagesAreHandled) {
    // A query's pattern: the reply comes during the sleep, in however many pieces, and the
    // first event of the pump after it reads all of it as one block.
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"one piece", {"[Ready]"}},
        {"two pieces", {"[Fir", "mware=2.10]"}},
        {"three pieces", {"[Seri", "alNo=A00", "42]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->Clear();
        std::string whole;
        for (const std::string& piece : c.pieces) {
            line.Write(piece);
            whole += piece;
            SleepFor(30);
        }
        ASSERT_TRUE(line.WaitHeld(whole.size())) << "the bytes never reached the port";
        SleepFor(TAfComPort::QuietMs);
        EXPECT_EQ(recorder->calls, 0) << "an event ran outside the message loop";
        Application->ProcessMessages();
        ASSERT_EQ(recorder->calls, 1);
        EXPECT_EQ(recorder->blocks[0], whole);
        EXPECT_EQ(recorder->counts.back(), whole.size());
    }
    EXPECT_FALSE(recorder->offThread);
}

TEST_F(ComPortDelivery, AHandlerThatHandlesMessagesIsNotEnteredAgain) {
    // The first handler gets more bytes sent while it runs and handles messages itself for a
    // while: the event for them must wait until it has returned.
    recorder->inside = [&](int call) {
        if (call != 1)
            return;
        line.Write("[more]");
        ui.PumpFor(TAfComPort::QuietMs * 3);
    };
    line.Write("[first]");
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes == "[first][more]"; }, 10000))
        << "read so far: " << recorder->bytes;
    EXPECT_EQ(recorder->deepest, 1);
    EXPECT_EQ(recorder->blocks.front(), "[first]");
}

TEST_F(ComPortDelivery, BytesThatComeWhileAHandlerRunsAreToldOnceItReturns) {
    // The handler does not handle messages. What comes while it runs and it does not read is
    // told by the next event once it has returned; what it reads itself is told by none: an
    // event that finds nothing would empty the last reply for no reason.
    struct Case {
        const char* name;
        bool readAgain; // the handler reads once more after the bytes came
    };
    for (const Case& c : {Case{"left for later", false}, Case{"read by the handler", true}}) {
        SCOPED_TRACE(c.name);
        recorder->Clear();
        recorder->inside = [&](int call) {
            if (call != 1)
                return;
            line.Write("[B]");
            ASSERT_TRUE(line.WaitHeld(3));
            if (c.readAgain)
                recorder->bytes += port.ReadString();
        };
        line.Write("[A]");
        ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes == "[A][B]"; }, 5000))
            << "read so far: " << recorder->bytes;
        ui.PumpFor(TAfComPort::QuietMs * 2);
        EXPECT_EQ(recorder->deepest, 1);
        ASSERT_EQ(recorder->calls, c.readAgain ? 1 : 2) << "blocks: " << recorder->blocks.size();
        if (!c.readAgain) {
            EXPECT_LT(recorder->startedMs[1] - recorder->endedMs[0], TAfComPort::QuietMs)
                << "told only after the quiet time";
        }
        recorder->inside = nullptr;
    }
}

TEST_F(ComPortDelivery, UnreadBytesAreAnnouncedAgainAfterTheQuietTime) {
    // The first two events leave the bytes where they are.
    recorder->reads = [](int call) { return call >= 3; };
    line.Write("[Ready]");
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->calls >= 3; }, 5000));
    EXPECT_EQ(recorder->bytes, "[Ready]");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(recorder->counts[i], 7u) << "event " << i + 1;
    for (int i = 1; i < 3; ++i) {
        const double gap = recorder->startedMs[i] - recorder->endedMs[i - 1];
        EXPECT_GE(gap, TAfComPort::QuietMs * 3 / 4) << "event " << i + 1;
        EXPECT_LE(gap, TAfComPort::QuietMs * 7) << "event " << i + 1;
    }
    // Everything read: nothing more to announce.
    ui.PumpFor(TAfComPort::QuietMs * 2);
    EXPECT_EQ(recorder->calls, 3);
}

TEST_F(ComPortDelivery, AModalMessageBoxLoopDeliversEvents) {
    // The program's own message box: its modal loop is the only one running while it is up.
    // The box stays up until the event has run (or 5 s have passed).
    bool showing = false;
    bool ranWhileShowing = false;
    recorder->inside = [&](int) { ranWhileShowing = showing; };
    const double started = NowMs();
    std::unique_ptr<BoxWatcher> boxes = ui.WatchBoxes();
    boxes->dismissWhen = [&] { return recorder->calls > 0 || NowMs() - started > 5000; };
    line.Write("[Ready]");
    showing = true;
    ShowMessage("waiting for the port");
    showing = false;
    const double ms = NowMs() - started;
    EXPECT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_TRUE(ranWhileShowing) << "the event did not run inside the box's loop";
    EXPECT_EQ(recorder->bytes, "[Ready]");
    EXPECT_EQ(recorder->calls, 1);
    std::printf("[ measure  ] message box up until the event had run: %.0f ms\n", ms);
}

TEST_F(ComPortDelivery, TheUsersKeysAndARequestToEndComeBeforeMoreOfAFlood) {
    // A keyboard that floods the line, and handlers slow enough that bytes are always waiting
    // when one returns. Keys typed meanwhile are taken, and a request to end is noticed, before
    // the second event after them, not when the flood is over; and nothing of the flood is lost
    // or comes out of order for them. The events themselves type, ask and count, whatever loop
    // runs them.
    TForm form;
    TEdit& edit = *new TEdit(&form);
    edit.SetBounds(0, 0, 200, 24);
    form.SetBounds(0, 0, 300, 100);
    form.Show();
    edit.SetFocus();
    enum class Step { Flood, Typed, EndAsked, Done } step = Step::Flood;
    int beforeKeys = 0, beforeEnd = 0;
    std::size_t readAtEnd = 0; // how much of the flood had come when the request was noticed
    recorder->inside = [&](int call) {
        switch (step) {
        case Step::Flood:
            if (call == 10) {
                ui.TypeAhead(edit, "abc");
                step = Step::Typed;
            }
            break;
        case Step::Typed:
            if (edit.Text() != "abc") {
                ++beforeKeys;
                break;
            }
            Application->Terminate();
            step = Step::EndAsked;
            break;
        case Step::EndAsked:
            if (!Application->Terminated()) {
                ++beforeEnd;
                break;
            }
            readAtEnd = recorder->bytes.size();
            step = Step::Done;
            break;
        case Step::Done:
            break;
        }
        SleepFor(5);
    };
    const std::size_t size = 1024 * 1024;
    line.Flood(size, 61);
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= size; }, 60000))
        << recorder->bytes.size() << " of " << size << " bytes came";
    ui.ResetApplication();
    std::printf("[ measure  ] events before the keys: %d, before the request to end: %d (of %d)\n",
                beforeKeys, beforeEnd, recorder->calls);
    EXPECT_EQ(edit.Text(), "abc");
    ASSERT_EQ(step, Step::Done) << "the request to end was never noticed during the flood";
    EXPECT_LE(beforeKeys, 1);
    EXPECT_LE(beforeEnd, 1);
    EXPECT_LT(readAtEnd, size) << "the flood was over first: the counts above say nothing";
    EXPECT_TRUE(recorder->bytes == FloodPattern(61).Take(size))
        << "the flood came with bytes lost or out of order";
    recorder->inside = nullptr;
}

TEST_F(ComPortDelivery, ProcessMessagesComesBackWhileTheLineFloods) {
    // A query handles messages once for its reply: a keyboard that floods the line must not keep
    // it there until the flood is over. Nothing of the flood is lost meanwhile.
    recorder->inside = [](int) { SleepFor(1); };
    const std::size_t size = 2 * 1024 * 1024;
    line.Flood(size, 67);
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->calls > 0; }, 10000)) << "no flood came";
    Application->ProcessMessages();
    const std::size_t read = recorder->bytes.size();
    EXPECT_LT(read, size) << "ProcessMessages came back only once the flood was over";
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= size; }, 60000))
        << recorder->bytes.size() << " of " << size << " bytes came";
    std::printf("[ measure  ] one ProcessMessages in the flood took %zu bytes in\n", read);
    EXPECT_TRUE(recorder->bytes == FloodPattern(67).Take(size))
        << "the flood came with bytes lost or out of order";
    recorder->inside = nullptr;
}

TEST_F(ComPortDelivery, CloseDropsEventsAlreadyOnTheirWay) {
    // Told, not yet run, when the port closes: it never runs, also not once the port is open
    // again.
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "closed and opened again" : "closed");
        line.Plug();
        port.Close();
        port.Open();
        recorder->Clear();
        line.Write("[Ready]");
        ASSERT_TRUE(line.WaitHeld(7));
        port.Close();
        if (reopen)
            port.Open();
        ui.PumpFor(TAfComPort::QuietMs * 2);
        EXPECT_EQ(recorder->calls, 0);
        line.Write("[late]");
        if (reopen) {
            ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= 6; }, 5000));
            EXPECT_EQ(recorder->bytes, "[late]");
        } else {
            ui.PumpFor(TAfComPort::QuietMs * 2);
            EXPECT_EQ(recorder->calls, 0);
        }
    }
}

TEST_F(ComPortDelivery, AHandlerMayCloseItsPort) {
    recorder->inside = [&](int) { port.Close(); };
    line.Write("[Ready]");
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->calls > 0; }, 5000));
    EXPECT_FALSE(port.Active());
    line.Write("[late]");
    ui.PumpFor(TAfComPort::QuietMs * 2);
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->bytes, "[Ready]");
    // And it opens again as any closed port. What came while it was closed waits in the line
    // (as it would in a real port's driver), so it is purged first.
    recorder->inside = nullptr;
    port.Open();
    port.PurgeRx();
    line.Write("[again]");
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->calls > 1; }, 5000));
    EXPECT_EQ(recorder->bytes, "[Ready][again]");
}

} // namespace
} // namespace kxr::linetest
