// The station killed (SIGKILL, as a power cut ends it) at random moments of its units, on each
// engine, and started again each time: the store passes its integrity check and holds only whole
// units, each once, and every unit whose verdict the operator saw is there in the end, sent from
// the spool by a later start where the store was away when it was kept. The moments come from a
// seed that the test prints; KXR_STATION_KILL_SEED=N runs one again.
#include "StationRig.h"
#include "ReadOnlyFile.h"
#include "StoreTestSupport.h"

#include "PgServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

using namespace std::chrono_literals;

namespace {

class StationKilled : public ::testing::TestWithParam<Engine> {};

INSTANTIATE_TEST_SUITE_P(Engines, StationKilled, ::testing::ValuesIn(TestedEngines()),
                         [](const auto& info) { return EngineName(info.param); });

TEST_P(StationKilled, AtRandomMomentsTheStoreKeepsEveryToldUnitOnceAndWhole) {
    const char* given = std::getenv("KXR_STATION_KILL_SEED");
    const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                : std::random_device{}();
    std::printf("KXR_STATION_KILL_SEED=%u\n", seed);
    std::mt19937 random(seed);

    ScratchStore store(GetParam());
    StationRig rig(store.Target().location);
    ChildProcess* station = &rig.Start();
    ASSERT_TRUE(station->WaitForOutput("Waiting for a keyboard...\n", 10s)) << station->Output();

    // Every third unit is cut short at a moment from its plugging to past its verdict (a unit
    // takes about a second and a quarter); the store is away from unit 9 on, so that those
    // units are kept in the spool.
    constexpr int kUnits = 24;
    std::set<std::string> told;
    for (int n = 1; n <= kUnits; ++n) {
        if (n == 9) {
            ASSERT_TRUE(SetStoreAway(store, true));
        }
        char serial[8];
        std::snprintf(serial, sizeof serial, "K%04d", n);
        const int unplugs = station->Count("Unplug the keyboard\n");
        const int waits = station->Count("Waiting for a keyboard...\n");
        rig.Plug(3, {"--serial", serial});
        if (n % 3 == 0) {
            station->Gather(std::chrono::milliseconds(random() % 1600));
            ::kill(station->Pid(), SIGKILL);
            ASSERT_EQ(station->WaitForExit(10s), 128 + SIGKILL);
            if (station->Output().find(std::string("PASS  ") + serial + "\n") != std::string::npos)
                told.insert(serial);
            rig.Unplug(3);
            station = &rig.Start();
            ASSERT_TRUE(station->WaitForOutput("Waiting for a keyboard...\n", 20s))
                << station->Output() << station->ErrorOutput();
            continue;
        }
        ASSERT_TRUE(station->WaitForCount("Unplug the keyboard\n", unplugs + 1, 20s))
            << station->Output() << station->ErrorOutput();
        EXPECT_NE(station->Output().find(std::string("PASS  ") + serial + "\n"), std::string::npos)
            << station->Output();
        told.insert(serial);
        rig.Unplug(3);
        ASSERT_TRUE(station->WaitForCount("Waiting for a keyboard...\n", waits + 1, 20s))
            << station->Output();
    }
    // The store back, a start sends what the spool holds, and nothing is left.
    ::kill(station->Pid(), SIGINT);
    EXPECT_EQ(station->WaitForExit(10s), 0) << station->Output() << station->ErrorOutput();
    EXPECT_NE(station->Output().find("wait in the spool"), std::string::npos) << station->Output();
    ASSERT_TRUE(SetStoreAway(store, false));
    station = &rig.Start();
    ASSERT_TRUE(station->WaitForOutput("Waiting for a keyboard...\n", 20s)) << station->Output();
    ::kill(station->Pid(), SIGINT);
    EXPECT_EQ(station->WaitForExit(10s), 0) << station->Output() << station->ErrorOutput();
    EXPECT_EQ(station->Output().find("wait in the spool"), std::string::npos) << station->Output();

    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(store.Exec("PRAGMA integrity_check"), "ok");
    }
    EXPECT_EQ(store.Incomplete(), 0);
    // Each plugging is a serial number of its own: no serial number twice, no unit twice.
    EXPECT_EQ(store.Exec("SELECT COUNT(*) FROM units"),
              store.Exec("SELECT COUNT(DISTINCT serial) FROM units"));
    for (const std::string& serial : told) {
        EXPECT_EQ(store.Exec("SELECT COUNT(*) FROM units WHERE serial = '" + serial + "'"), "1")
            << serial << " was told and is not stored once (seed " << seed << ")";
    }
    std::printf("%zu units told, %s stored\n", told.size(),
                store.Exec("SELECT COUNT(*) FROM units").c_str());
}

} // namespace
