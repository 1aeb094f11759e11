// Bytes through the port: exact in both directions, sent without the message loop, the send
// queue's limit, floods, and the time of a round trip.
#include "FloodPattern.h"
#include "PortFixture.h"

#include <kxr/Exceptions.h>
#include <kxr/Sleep.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kxr::linetest {
namespace {

using ComPortTransfer = PortFixture;

std::string Ascending() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST_F(ComPortTransfer, EveryByteValuePassesUnchangedBothWays) {
    std::string descending = Ascending();
    std::reverse(descending.begin(), descending.end());
    // The bytes a terminal would take for itself: line ends, NUL, XON/XOFF, interrupt, EOF.
    const std::string control("\r\n\0\x11\x13\x03\x04\x1a\x7f\xff\r\r\n\n", 14);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"ascending 00..ff", Ascending()},
        {"descending ff..00", descending},
        {"control bytes", control + control + control},
        {"one zero byte", std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.WriteString(c.bytes);
        EXPECT_EQ(line.Read(c.bytes.size(), 5000), c.bytes);

        recorder->bytes.clear();
        line.Write(c.bytes);
        ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= c.bytes.size(); }, 5000));
        EXPECT_EQ(recorder->bytes, c.bytes);
    }
    EXPECT_FALSE(recorder->offThread);
}

TEST_F(ComPortTransfer, ReadTakesEverythingWaitingWithoutAnyMessage) {
    const std::string block("[A\0B]", 5);
    line.Write(block);
    ASSERT_TRUE(line.WaitHeld(block.size()));
    EXPECT_EQ(port.ReadString(), block);
    EXPECT_EQ(port.ReadString(), "");
    EXPECT_EQ(recorder->calls, 0) << "an event ran without any message handled";
}

TEST_F(ComPortTransfer, WriteReturnsAndTheBytesLeaveWithoutMessageHandling) {
    port.WriteString("[Status?]");
    port.WriteString("[Led+13]");
    // No message is handled from here on: the peer must still get every byte, in order.
    EXPECT_EQ(line.Read(17, 5000), "[Status?][Led+13]");
}

TEST_F(ComPortTransfer, SendQueueTakes2048BytesButRefuses2049) {
    struct Case {
        std::size_t size;
        const char* error; // nullptr: the write is taken
    };
    const Case cases[] = {
        {2048, nullptr},
        {2049, "Write data error [requested: 2049, free: 2048] - ComPort "},
        {1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(Until([&] { return port.OutFree() == TAfComPort::OutBufSize; }, 5000));
        const std::string text(c.size, 'k');
        if (!c.error) {
            EXPECT_NO_THROW(port.WriteString(text));
            EXPECT_EQ(line.Read(c.size, 5000), text);
            continue;
        }
        try {
            port.WriteString(text);
            ADD_FAILURE() << "the write was taken";
        } catch (const EAfComPortError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
        EXPECT_EQ(port.OutFree(), TAfComPort::OutBufSize);
        EXPECT_EQ(line.Read(1, 300), "") << "bytes of a refused write were sent";
    }
}

TEST_F(ComPortTransfer, InboundFloodArrivesWholeAndInOrder) {
    // Once read as it comes, once with the user-interface thread busy meanwhile: then the
    // component's store fills, the line backs up, and nothing may be lost either.
    struct Case {
        std::size_t size;
        unsigned busyMs;
    };
    const Case cases[] = {{512 * 1024, 0}, {512 * 1024, 1500}};
    std::uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busyMs);
        recorder->bytes.clear();
        const double started = NowMs();
        line.Flood(c.size, ++seed);
        if (c.busyMs)
            SleepFor(c.busyMs);
        ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= c.size; }, 60000))
            << recorder->bytes.size() << " of " << c.size << " bytes came";
        const double ms = NowMs() - started;
        EXPECT_EQ(recorder->bytes.size(), c.size);
        const std::string expected = FloodPattern(seed).Take(c.size);
        const auto mismatch = std::mismatch(
            expected.begin(), expected.end(), recorder->bytes.begin(),
            recorder->bytes.begin() + std::min(expected.size(), recorder->bytes.size()));
        EXPECT_TRUE(mismatch.first == expected.end())
            << "first wrong byte at " << (mismatch.first - expected.begin());
        // However far behind the reader is, an event finds no more than the receive queue.
        std::size_t largest = 0;
        for (const std::string& block : recorder->blocks)
            largest = std::max(largest, block.size());
        EXPECT_LE(largest, static_cast<std::size_t>(TAfComPort::InBufSize));
        std::printf("[ measure  ] inbound flood %zu KiB, busy %u ms: %.0f ms, %.0f KiB/s, "
                    "%d events\n",
                    c.size / 1024, c.busyMs, ms, c.size / 1024.0 / (ms / 1000.0), recorder->calls);
    }
}

TEST_F(ComPortTransfer, EchoedFloodComesBackWholeAndInOrder) {
    line.Echo(true);
    const std::size_t size = 256 * 1024;
    const std::string out = FloodPattern(77).Take(size);
    std::size_t sent = 0;
    // The send queue is topped up whenever an echo comes in, as a program that answers what
    // it receives would, and whenever the wait looks.
    const auto topUp = [&] {
        const int free = port.OutFree();
        if (sent < size && free > 0) {
            const std::size_t n =
                std::min<std::size_t>(static_cast<std::size_t>(free), size - sent);
            port.WriteString(out.substr(sent, n));
            sent += n;
        }
    };
    recorder->inside = [&](int) { topUp(); };
    const double started = NowMs();
    const bool done = ui.PumpUntil(
        [&] {
            topUp();
            return recorder->bytes.size() >= size;
        },
        60000);
    const double ms = NowMs() - started;
    ASSERT_TRUE(done) << recorder->bytes.size() << " of " << size << " bytes came back";
    EXPECT_TRUE(recorder->bytes == out);
    std::printf("[ measure  ] echoed flood %zu KiB each way: %.0f ms, %.0f KiB/s\n", size / 1024,
                ms, size / 1024.0 / (ms / 1000.0));
}

TEST_F(ComPortTransfer, RoundTripThroughAnEchoingPeer) {
    line.Echo(true);
    std::vector<double> times;
    for (int i = 0; i < 25; ++i) {
        recorder->bytes.clear();
        const double started = NowMs();
        port.WriteString("[Status?]");
        ASSERT_TRUE(ui.PumpUntil([&] { return recorder->bytes.size() >= 9; }, 5000));
        times.push_back(NowMs() - started);
        EXPECT_EQ(recorder->bytes, "[Status?]");
    }
    std::sort(times.begin(), times.end());
    std::printf("[ measure  ] round trip [Status?] (9 bytes out, 9 back): min %.1f ms, median "
                "%.1f ms, max %.1f ms\n",
                times.front(), times[times.size() / 2], times.back());
}

} // namespace
} // namespace kxr::linetest
