// The receive and send purges.
#include "PortFixture.h"

#include <kxr/Application.h>
#include <kxr/Exceptions.h>

#include <cstdio>

namespace kxr::linetest {
namespace {

using ComPortPurge = PortFixture;

TEST_F(ComPortPurge, ReceivePurgeDropsWhatWaits) {
    // Before any event ran (one may be on its way), or after a handler left them unread: what
    // the purge took never reaches the program, an event that still comes finds nothing, and
    // the port goes on receiving.
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "left unread by a handler" : "before any event");
        recorder->Clear();
        line.Write("[old]");
        ASSERT_TRUE(line.WaitHeld(5)) << "the bytes never reached the port";
        if (told) {
            recorder->reads = [](int) { return false; };
            ASSERT_TRUE(ui.PumpUntil([&] { return recorder->calls > 0; }, 5000));
        }
        port.PurgeRx();
        recorder->reads = [](int) { return true; };
        Application->ProcessMessages();
        EXPECT_EQ(recorder->bytes, "");
        for (std::size_t i = told ? 1 : 0; i < recorder->counts.size(); ++i)
            EXPECT_EQ(recorder->counts[i], 0u) << "event " << i + 1;
        line.Write("[new]");
        ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= 5; }, 5000));
        EXPECT_EQ(recorder->bytes, "[new]");
    }
}

TEST_F(ComPortPurge, SendPurgeDropsWhatIsQueued) {
    // The peer reads nothing, so the line backs up: the kernel's buffer fills, then what the
    // port has under way, then the send queue.
    const std::string block(TAfComPort::OutBufSize, 'q');
    std::size_t queued = 0;
    while (queued < 4 * 1024 * 1024 &&
           Until([&] { return port.OutFree() == TAfComPort::OutBufSize; }, 300)) {
        port.WriteString(block);
        queued += block.size();
    }
    ASSERT_LT(port.OutFree(), TAfComPort::OutBufSize) << "the line never backed up";
    EXPECT_THROW(port.WriteString(block), EAfComPortError);

    port.PurgeTx();
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(port.OutFree(), TAfComPort::OutBufSize);
    port.WriteString("[end]");

    std::string got;
    while (got.size() < 5 || got.compare(got.size() - 5, 5, "[end]") != 0) {
        const std::string more = line.Read(1, 5000);
        ASSERT_FALSE(more.empty()) << "[end] never came; " << got.size() << " bytes came";
        got += more;
    }
    const std::size_t before = got.size() - 5;
    EXPECT_LT(before, queued) << "nothing was dropped";
    EXPECT_EQ(got.find_first_not_of('q'), before) << "the bytes before [end] are not the queue's";
    std::printf("[ measure  ] send purge: %zu bytes queued, %zu reached the peer\n", queued,
                before);
}

TEST_F(ComPortPurge, PurgesKeepThePortWorking) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        port.PurgeRx();
        port.PurgeTx();
        recorder->Clear();
        port.WriteString("[Status?]");
        EXPECT_EQ(line.Read(9, 5000), "[Status?]");
        line.Write("[Ready]");
        ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= 7; }, 5000));
        EXPECT_EQ(recorder->bytes, "[Ready]");
    }
}

} // namespace
} // namespace kxr::linetest
