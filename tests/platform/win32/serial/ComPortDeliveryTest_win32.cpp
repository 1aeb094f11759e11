// When data-received events run: only while messages are handled, one at a time, again after
// 200 ms of quiet, inside a modal loop, and never after Close.
#include "PortFixture_win32.h"
#include "UiWait_win32.h"

#include <kxr/Application.h>
#include <kxr/Dialogs.h>
#include <kxr/Sleep.h>

#include <cstdio>
#include <vector>
#include <windows.h>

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
        recorder->calls = 0;
        recorder->blocks.clear();
        std::string whole;
        for (const std::string& piece : c.pieces) {
            peer->Write(0, piece);
            whole += piece;
        }
        ASSERT_TRUE(UiWait::UntilMessageWaits(5000)) << "no event was handed over";
        SleepFor(200);
        EXPECT_EQ(recorder->calls, 0) << "an event ran outside the message loop";
        Application->ProcessMessages();
        ASSERT_EQ(recorder->calls, 1);
        EXPECT_EQ(recorder->blocks[0], whole);
        EXPECT_EQ(recorder->counts.back(), whole.size());
    }
    EXPECT_FALSE(recorder->offThread);
}

TEST_F(ComPortDelivery, AHandlerThatHandlesMessagesIsNotEnteredAgain) {
    // The first handler gets more bytes sent while it runs and then pumps messages for longer
    // than the reader waits for it: a second event comes, and must wait until it returns.
    recorder->inside = [&](int call) {
        if (call != 1)
            return;
        peer->Write(0, "[more]");
        UiWait::PumpFor(2600);
    };
    peer->Write(0, "[first]");
    ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder->bytes == "[first][more]"; }, 10000))
        << "read so far: " << recorder->bytes;
    EXPECT_EQ(recorder->deepest, 1);
    EXPECT_EQ(recorder->blocks.front(), "[first]");
}

TEST_F(ComPortDelivery, TheReaderWaitsForAHandlerAtMost2000Ms) {
    // Bytes come while the first handler runs (it does not handle messages). Within the
    // reader's 2000 ms wait they are left for a later, quiet-time announcement; once the wait
    // is over the reader announces them while the handler still runs.
    struct Case {
        unsigned handlerMs;
        bool announcedWhileRunning;
    };
    const Case cases[] = {{500, false}, {3000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handlerMs);
        recorder->calls = 0;
        recorder->bytes.clear();
        recorder->startedMs.clear();
        recorder->endedMs.clear();
        bool announced = false;
        recorder->inside = [&](int call) {
            if (call != 1)
                return;
            peer->Write(0, "[B]");
            SleepFor(c.handlerMs);
            MSG message;
            announced = PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        };
        peer->Write(0, "[A]");
        ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder->bytes == "[A][B]"; }, 10000))
            << "read so far: " << recorder->bytes;
        EXPECT_EQ(announced, c.announcedWhileRunning);
        ASSERT_GE(recorder->startedMs.size(), 2u);
        const double gap = recorder->startedMs[1] - recorder->endedMs[0];
        if (!c.announcedWhileRunning) {
            EXPECT_GE(gap, 150) << "announced before the port had been quiet for 200 ms";
        }
    }
}

TEST_F(ComPortDelivery, UnreadBytesAreAnnouncedAgainAfter200MsOfQuiet) {
    // The first two events leave the bytes where they are.
    recorder->reads = [](int call) { return call >= 3; };
    peer->Write(0, "[Ready]");
    ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder->calls >= 3; }, 5000));
    EXPECT_EQ(recorder->bytes, "[Ready]");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(recorder->counts[i], 7u) << "event " << i + 1;
    for (int i = 1; i < 3; ++i) {
        const double gap = recorder->startedMs[i] - recorder->endedMs[i - 1];
        EXPECT_GE(gap, 150) << "event " << i + 1;
        EXPECT_LE(gap, 1500) << "event " << i + 1;
    }
    // Everything read: nothing more to announce.
    UiWait::PumpFor(500);
    EXPECT_EQ(recorder->calls, 3);
}

// The message box of this thread that is on the screen, if any.
HWND ThisThreadsBox() {
    for (HWND box = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); box;
         box = FindWindowExW(nullptr, box, L"#32770", nullptr)) {
        if (GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId() && IsWindowVisible(box))
            return box;
    }
    return nullptr;
}

void CALLBACK GiveUpOnTheBox(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND box = ThisThreadsBox())
        PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(ComPortDelivery, AModalMessageBoxLoopDeliversEvents) {
    // The program's own message box: its modal loop is the only one running while it is up.
    bool boxWasUp = false;
    recorder->inside = [&](int) {
        if (HWND box = ThisThreadsBox()) {
            boxWasUp = true;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    };
    // Ends the box if no event comes; the test then fails below.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5000, &GiveUpOnTheBox);
    peer->Write(0, "[Ready]");
    const double started = UiWait::NowMs();
    ShowMessage("waiting for the port");
    const double ms = UiWait::NowMs() - started;
    KillTimer(nullptr, timer);
    EXPECT_TRUE(boxWasUp) << "the event did not run inside the box's loop";
    EXPECT_EQ(recorder->bytes, "[Ready]");
    EXPECT_EQ(recorder->calls, 1);
    std::printf("[ measure  ] message box up until the event closed it: %.0f ms\n", ms);
}

TEST_F(ComPortDelivery, CloseDropsEventsAlreadyHandedOver) {
    // Handed over, not yet run, when the port closes: it never runs, also not once the port
    // is open again.
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "closed and opened again" : "closed");
        peer->Open(0);
        port.Close();
        port.Open();
        recorder->calls = 0;
        recorder->bytes.clear();
        peer->Write(0, "[Ready]");
        ASSERT_TRUE(UiWait::UntilMessageWaits(5000));
        port.Close();
        if (reopen)
            port.Open();
        Application->ProcessMessages();
        EXPECT_EQ(recorder->calls, 0);
        peer->Write(0, "[late]");
        if (reopen) {
            ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder->bytes.size() >= 6; }, 5000));
            EXPECT_EQ(recorder->bytes, "[late]");
        } else {
            UiWait::PumpFor(500);
            EXPECT_EQ(recorder->calls, 0);
        }
    }
}

TEST_F(ComPortDelivery, AHandlerMayCloseItsPort) {
    recorder->inside = [&](int) { port.Close(); };
    peer->Write(0, "[Ready]");
    ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder->calls > 0; }, 5000));
    EXPECT_FALSE(port.Active());
    peer->Write(0, "[late]");
    UiWait::PumpFor(500);
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->bytes, "[Ready]");
}

} // namespace
} // namespace kxr::linetest
