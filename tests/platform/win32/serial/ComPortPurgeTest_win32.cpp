// The receive and send purges.
#include "PortFixture_win32.h"
#include "UiWait_win32.h"

#include <kxr/Application.h>
#include <kxr/Exceptions.h>

#include <cstdio>

namespace kxr::linetest {
namespace {

using ComPortPurge = PortFixture;

// Purges an open port in the middle of traffic and checks what still arrives. The receive test
// depends on its order: it waits for a message without handling it, purges, and only then lets the
// event run. The send test leaves the peer not reading until the port's queue backs up, so that
// PurgeTx has something to drop. The last test repeats both purges between whole exchanges.
TEST_F(ComPortPurge, ReceivePurgeDropsWhatWaitsButNotTheEventOnItsWay) {
    peer->Write(0, "[old]");
    ASSERT_TRUE(UiWait::UntilMessageWaits(5000)) << "the bytes never reached the port";
    port.PurgeRx();
    // The event that was already handed over still runs, and finds nothing.
    Application->ProcessMessages();
    ASSERT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->counts[0], 0u);
    EXPECT_EQ(recorder->blocks[0], "");
    // The port goes on receiving.
    peer->Write(0, "[new]");
    ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder->bytes.size() >= 5; }, 5000));
    EXPECT_EQ(recorder->bytes, "[new]");
}

TEST_F(ComPortPurge, SendPurgeDropsWhatIsQueued) {
    // The peer reads nothing, so the line backs up: the kernel's buffer fills, then the
    // writer's pending write, then the send queue.
    const std::string block(2048, 'q');
    std::size_t queued = 0;
    // A block goes out only when the send buffer is wholly free again. Once the line is full the
    // last block stays queued, the 300 ms run out and the loop ends; the 4 MiB cap ends it if the
    // line never fills.
    while (queued < 4 * 1024 * 1024 &&
           UiWait::Until([&] { return port.OutFree() == TAfComPort::OutBufSize; }, 300)) {
        port.WriteString(block);
        queued += block.size();
    }
    ASSERT_LT(port.OutFree(), TAfComPort::OutBufSize) << "the line never backed up";
    EXPECT_THROW(port.WriteString(block), EAfComPortError);

    port.PurgeTx();
    EXPECT_EQ(port.OutFree(), TAfComPort::OutBufSize);
    port.WriteString("[end]");

    std::string got;
    // The size is tested first, because size() - 5 would wrap around on a shorter string.
    while (got.size() < 5 || got.compare(got.size() - 5, 5, "[end]") != 0) {
        const std::string more = peer->Read(0, 1, 5000);
        ASSERT_FALSE(more.empty()) << "[end] never came; " << got.size() << " bytes came";
        got += more;
    }
    const std::size_t before = got.size() - 5;
    EXPECT_LT(before, queued) << "nothing was dropped";
    // For "qqq[end]" both sides are 3; a foreign byte among the q's would give a smaller index.
    EXPECT_EQ(got.find_first_not_of('q'), before) << "the bytes before [end] are not the queue's";
    std::printf("[ measure  ] send purge: %zu bytes queued, %zu reached the peer\n", queued,
                before);
}

TEST_F(ComPortPurge, PurgesKeepThePortWorking) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        port.PurgeRx();
        port.PurgeTx();
        // Otherwise the 7 bytes of the round before would end the wait below at once.
        recorder->bytes.clear();
        port.WriteString("[Status?]");
        EXPECT_EQ(peer->Read(0, 9, 5000), "[Status?]");
        peer->Write(0, "[Ready]");
        ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder->bytes.size() >= 7; }, 5000));
        EXPECT_EQ(recorder->bytes, "[Ready]");
    }
}

} // namespace
} // namespace kxr::linetest
