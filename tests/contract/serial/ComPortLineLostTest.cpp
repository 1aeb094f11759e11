// The other end goes away while the port is open; and what an idle open port costs.
#include "PortFixture.h"

#include <kxr/Application.h>
#include <kxr/Exceptions.h>

#include <cstdio>
#include <functional>

namespace kxr::linetest {
namespace {

// An idle port sleeps: measured at 0-0.7 % of one core, while a reader that wakes every
// millisecond to look costs over 4 % (and one that waits on WaitCommEvent under Wine about
// 76 %). A hung-up line that is not let go wakes the loop for ever.
constexpr double IdlePercentLimit = 2.0;

class ComPortLineLost : public PortFixture {
protected:
    void SetUp() override {
        PortFixture::SetUp();
        port.OnLineLost = [this](TObject* sender) {
            ++lostCalls;
            activeInHandler = port.Active();
            EXPECT_EQ(sender, &port);
        };
    }

    // Percent of one core that this process used over `ms`, handling messages meanwhile.
    double CpuPercentOver(int ms) {
        const double cpu = LineSetup::ProcessCpuSeconds();
        const double started = NowMs();
        ui.PumpFor(ms);
        const double wall = NowMs() - started;
        return 100.0 * (LineSetup::ProcessCpuSeconds() - cpu) * 1000.0 / wall;
    }

    // A write that the port may take or refuse, depending on whether it has noticed yet.
    void TryWrite() {
        try {
            port.WriteString("[Status?]");
        } catch (const EAfComPortError&) {
        }
    }

    int lostCalls = 0;
    bool activeInHandler = true;
};

TEST_F(ComPortLineLost, AnIdleOpenPortUsesNoProcessorTime) {
    const double percent = CpuPercentOver(3000);
    std::printf("[ measure  ] idle open port: %.2f %% of one core over 3 s\n", percent);
    EXPECT_LT(percent, IdlePercentLimit);
    // Still listening after all that quiet.
    line.Write("[Ready]");
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= 7; }, 5000));
}

TEST_F(ComPortLineLost, ALostLineIsToldOnceAndThePortLetGo) {
    // However the port notices: by itself, or when the program writes or reads.
    struct Case {
        const char* name;
        std::function<void()> notice;
        bool noticedWithoutMessages; // on every system, before any message is handled
    };
    const Case cases[] = {
        {"by itself", [] {}, false},
        {"by a write", [this] { TryWrite(); }, true},
        {"by a read", [this] { port.ReadString(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lostCalls = 0;
        recorder->Clear();
        // What came before the loss is still delivered.
        line.Write("[last]");
        ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= 6; }, 5000));
        EXPECT_EQ(recorder->bytes, "[last]");

        line.HangUp();
        c.notice();
        if (c.noticedWithoutMessages) {
            ASSERT_TRUE(Until([&] { return !port.Active(); }, 5000)) << "the loss went unnoticed";
            EXPECT_EQ(lostCalls, 0) << "told outside the message loop";
        }
        ASSERT_TRUE(ui.PumpUntil([&] { return lostCalls > 0; }, 5000)) << "never told";
        EXPECT_FALSE(activeInHandler);
        EXPECT_FALSE(port.Active());
        EXPECT_EQ(port.OutFree(), 0);
        try {
            port.WriteString("[Status?]");
            ADD_FAILURE() << "a lost port took a write";
        } catch (const EAfComPortError& e) {
            EXPECT_EQ(e.Message(), "Write data error [requested: 9, free: 0] - ComPort ");
        }
        EXPECT_NO_THROW(port.PurgeRx());
        EXPECT_NO_THROW(port.PurgeTx());

        // Let go: the loop sleeps again, and nothing more is told.
        const double percent = CpuPercentOver(1000);
        std::printf("[ measure  ] after the loss: %.2f %% of one core over 1 s\n", percent);
        EXPECT_LT(percent, IdlePercentLimit);
        EXPECT_EQ(lostCalls, 1) << "told more than once";
        EXPECT_EQ(recorder->calls, 1);

        // The keyboard comes back: the same port opens on it.
        line.Plug();
        port.Open();
        ASSERT_TRUE(port.Active());
        port.WriteString("[Status?]");
        EXPECT_EQ(line.Read(9, 5000), "[Status?]");
    }
}

TEST_F(ComPortLineLost, NothingIsToldOfALossAfterCloseOrOpen) {
    // The loss has been noticed and its news is on its way when the program closes the port,
    // or opens it (where the line is not back, or is back and closed again at once): the news
    // belongs to a line the program has let go of, and must never reach it.
    struct Case {
        const char* name;
        std::function<void()> then;
        bool openAfter;
    };
    const Case cases[] = {
        {"Close", [this] { port.Close(); }, false},
        {"an Open that fails",
         [this] { EXPECT_THROW(port.Open(), EAfComPortCoreError) << "the line is not back"; },
         false},
        {"an Open on the line that came back",
         [this] {
             line.Plug();
             port.Open();
         },
         true},
        {"an Open and a Close on the line that came back",
         [this] {
             line.Plug();
             port.Open();
             port.Close();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lostCalls = 0;
        line.HangUp();
        TryWrite();
        ASSERT_TRUE(Until([&] { return !port.Active(); }, 5000)) << "the loss went unnoticed";
        c.then();
        ui.PumpFor(TAfComPort::QuietMs + 100);
        EXPECT_EQ(lostCalls, 0);
        EXPECT_EQ(port.Active(), c.openAfter);
        if (port.Active()) {
            // The new line is not the one that was lost.
            port.WriteString("[Status?]");
            EXPECT_EQ(line.Read(9, 5000), "[Status?]");
        }
        // Back to a port open on a line that is there, for the next case.
        if (!port.Active()) {
            line.Plug();
            port.Open();
        }
        ASSERT_TRUE(port.Active());
    }
}

TEST_F(ComPortLineLost, WhatCameBeforeTheLossStaysReadableUntilClose) {
    // The handler leaves the bytes unread; the port has them when the line goes.
    recorder->reads = [](int) { return false; };
    line.Write("[last]");
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->calls > 0; }, 5000));
    line.HangUp();
    ASSERT_TRUE(ui.PumpUntil([&] { return lostCalls > 0; }, 5000));
    EXPECT_EQ(port.ReadString(), "[last]");
    EXPECT_EQ(port.ReadString(), "");

    // Once closed, nothing of that line is left.
    line.Plug();
    port.Open();
    recorder->Clear();
    recorder->reads = [](int) { return false; };
    line.Write("[gone]");
    ASSERT_TRUE(ui.PumpUntil([&] { return recorder->calls > 0; }, 5000));
    line.HangUp();
    ASSERT_TRUE(ui.PumpUntil([&] { return lostCalls > 1; }, 5000));
    port.Close();
    EXPECT_EQ(port.ReadString(), "");
}

} // namespace
} // namespace kxr::linetest
