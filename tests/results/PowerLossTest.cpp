// Power loss: a writer that keeps 200 units as the station does is killed (SIGKILL) at random
// moments, while the store now and then is held by another program (so that units go to the
// spool, and kills land in the spool's writes too), and started again, as the station would be.
// Afterwards the store passes its integrity check, holds only whole units, every unit whose
// Keep returned exactly once, and nothing else than those and units that were being kept when
// a kill came. The seed is printed; KXR_POWER_LOSS_SEED runs one again.
#include "ChildProcess.h"
#include "ResultsStore.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace {

constexpr int Units = 200;

struct Seen {
    std::map<int, std::string> kept;      // unit number: the id whose Keep returned
    std::set<std::string> started;        // every id that was being kept
    int spooled = 0;
    int notes = 0;                        // what opening the spool found (a line cut short)
};

void Read(const std::string& output, Seen& seen) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word, id, how;
        int n = 0;
        words >> word;
        if (word == "note")
            ++seen.notes;
        else if (word == "start" && words >> n >> id)
            seen.started.insert(id);
        else if (word == "kept" && words >> n >> id >> how) {
            seen.kept[n] = id;
            seen.spooled += how == "spooled";
        }
    }
}

class PowerLoss : public ::testing::TestWithParam<Engine> {};

INSTANTIATE_TEST_SUITE_P(Engines, PowerLoss, ::testing::ValuesIn(TestedEngines()),
                         [](const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); });

TEST_P(PowerLoss, KilledAtRandomTheStoreHoldsEveryKeptUnitOnceAndWhole) {
    const char* given = std::getenv("KXR_POWER_LOSS_SEED");
    const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                : std::random_device{}();
    std::cout << "[ seed     ] " << EngineName(GetParam()) << ": KXR_POWER_LOSS_SEED=" << seed
              << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);

    ScratchStore scratch(GetParam());
    scratch.Open()->Prepare();
    const std::string spool = scratch.Folder() + "/station.spool";
    const auto writer = [&](int from, int to) {
        return std::make_unique<ChildProcess>(
            KXR_RESULTS_WRITER,
            std::vector<std::string>{"--results", scratch.Target().location, "--spool", spool,
                                     "--from", std::to_string(from), "--to", std::to_string(to),
                                     "--wait-ms", "20"},
            ChildProcess::Env{}, ChildProcess::Errors::Apart);
    };

    Seen seen;
    std::shared_ptr<void> held; // the store held by another program
    int kills = 0, next = 1, awayTimes = 0;
    while (next <= Units) {
        if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
            if (held)
                held.reset();
            else {
                held = scratch.HoldWriteLock();
                ++awayTimes;
            }
        }
        auto process = writer(next, Units);
        // Some units on, then a moment within that unit's keeping (its transaction, its spool
        // line) or the next one's; past the last unit, the writer ends by itself.
        const int target = next + std::uniform_int_distribution<int>(0, 8)(random);
        const int micros = std::uniform_int_distribution<int>(0, 30000)(random);
        if (target <= Units) {
            ASSERT_TRUE(process->WaitForOutput("start " + std::to_string(target) + " ",
                                               std::chrono::seconds(30)))
                << process->Output() << process->ErrorOutput();
            std::this_thread::sleep_for(std::chrono::microseconds(micros));
            ::kill(process->Pid(), SIGKILL);
            ++kills;
        }
        process->WaitForExit(std::chrono::seconds(30));
        process->Gather(std::chrono::milliseconds(2000));
        ASSERT_EQ(process->Output().find("error"), std::string::npos) << process->Output();
        Read(process->Output(), seen);
        if (process->Output().find("done") != std::string::npos)
            break;
        while (seen.kept.count(next))
            ++next;
    }
    held.reset();
    // The last start: the spool is sent, nothing waits.
    auto last = writer(Units + 1, Units);
    ASSERT_EQ(last->WaitForExit(std::chrono::seconds(60)), 0) << last->Output() << last->ErrorOutput();
    EXPECT_NE(last->Output().find(" 0\ndone"), std::string::npos) << last->Output();

    auto store = scratch.Open();
    const std::vector<std::string> ids = store->UnitIds();
    const std::set<std::string> stored(ids.begin(), ids.end());
    EXPECT_EQ(stored.size(), ids.size()) << "a unit id is stored twice";
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(scratch.Exec("PRAGMA integrity_check"), "ok");
    }
    EXPECT_EQ(scratch.Incomplete(), 0) << "units without all their steps";
    EXPECT_EQ(scratch.Exec("SELECT COUNT(*) FROM units WHERE step_count <> 40"), "0");
    ASSERT_EQ(seen.kept.size(), static_cast<std::size_t>(Units));
    for (const auto& [n, id] : seen.kept)
        EXPECT_TRUE(stored.count(id)) << "unit " << n << " (" << id << ") was kept and is not stored";
    int inFlight = 0;
    for (const std::string& id : ids) {
        EXPECT_TRUE(seen.started.count(id)) << id << " was never kept";
        bool kept = false;
        for (const auto& entry : seen.kept)
            kept = kept || entry.second == id;
        inFlight += !kept;
    }
    std::cout << "[ figures  ] " << EngineName(GetParam()) << ": " << kills << " kills, "
              << awayTimes << " times away, " << seen.spooled << " units spooled, " << seen.notes
              << " notes at a start (spool lines cut short), "
              << ids.size() << " units stored (" << inFlight
              << " of them being kept when a kill came)" << std::endl;
}

} // namespace
