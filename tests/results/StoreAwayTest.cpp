// The store taken away in the middle of a shift and brought back: the units meanwhile wait in
// the spool, the verdict is told why, and every unit reaches the store once, in order, as soon
// as it takes writes again (a Drain between units, the next unit, or the next start).
#include "ReadOnlyFile.h"
#include "ResultsKeeper.h"
#include "StoreTestSupport.h"

#ifdef KXR_WITH_POSTGRES
#include "PgServer.h"
#endif

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

// How the store goes away and comes back; `reasons` are the words the verdict may give.
struct Away {
    const char* name;
    Engine engine;
    std::function<std::shared_ptr<void>(const ScratchStore&)> takeAway; // back when released
    std::vector<std::string> reasons;
};

std::shared_ptr<void> Lock(const ScratchStore& scratch) { return scratch.HoldWriteLock(); }

std::shared_ptr<void> MakeSqliteFileReadOnly(const ScratchStore& scratch) {
    const std::string path = scratch.Target().location;
    if (!MakeReadOnly(path, true))
        return nullptr; // the test is skipped
    return std::shared_ptr<void>(new std::string(path), [](void* held) {
        auto* path = static_cast<std::string*>(held);
        MakeReadOnly(*path, false);
        delete path;
    });
}

#ifdef KXR_WITH_POSTGRES
std::shared_ptr<void> StopServer(const ScratchStore&) {
    PgServer::Shared().Stop();
    return std::shared_ptr<void>(new int(0), [](void* held) {
        delete static_cast<int*>(held);
        PgServer::Shared().Start();
    });
}

#endif

// Whether a file made read-only is read-only for this program: not under Wine run as root,
// where the attribute is the file's mode, which root writes through. There the case is left out.
bool ReadOnlyHolds() {
    TempFolder folder("kxr-read-only");
    const std::string path = folder.Path() + "/probe";
    std::ofstream(NativePath(path)) << "probe";
    const bool holds = MakeReadOnly(path, true);
    MakeReadOnly(path, false);
    return holds;
}

std::vector<Away> AwayCases() {
    std::vector<Away> cases = {
        {"SqliteFileLocked", Engine::Sqlite, Lock, {"is locked by another program"}},
    };
    if (ReadOnlyHolds())
        cases.push_back({"SqliteFileReadOnly", Engine::Sqlite, MakeSqliteFileReadOnly,
                         {"cannot be written", "cannot be opened"}});
#ifdef KXR_WITH_POSTGRES
    cases.push_back({"PostgresServerStopped", Engine::Postgres, StopServer,
                     {"lost the connection", "cannot be reached", "cannot take the unit now"}});
    cases.push_back({"PostgresTableLocked", Engine::Postgres, Lock,
                     {"is locked by another program"}});
#endif
    return cases;
}

class StoreAway : public ::testing::TestWithParam<Away> {};

INSTANTIATE_TEST_SUITE_P(Ways, StoreAway, ::testing::ValuesIn(AwayCases()),
                         [](const ::testing::TestParamInfo<Away>& info) { return info.param.name; });

bool SaysOneOf(const std::string& reason, const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (reason.find(w) != std::string::npos)
            return true;
    return false;
}

TEST_P(StoreAway, EveryUnitArrivesOnceInOrder) {
    const Away& away = GetParam();
    ScratchStore scratch(away.engine);
    const std::string spool = scratch.Folder() + "/station.spool";
    std::vector<UnitRecord> units;
    for (int i = 0; i < 9; ++i)
        units.push_back(MakeUnit("A000" + std::to_string(i), "L1",
                                 "2026-12-16 10:0" + std::to_string(i), i % 3 ? "pass" : "fail", 40, {}));
    std::vector<std::string> ids;
    for (const UnitRecord& u : units)
        ids.push_back(u.unitId);
    {
        ResultsKeeper keeper(scratch.Open(), spool);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(keeper.Keep(units[i]).stored) << i;
        {
            const auto held = away.takeAway(scratch);
            ASSERT_TRUE(held);
            for (int i = 3; i < 6; ++i) {
                const auto kept = keeper.Keep(units[i]);
                EXPECT_FALSE(kept.stored) << i;
                EXPECT_TRUE(SaysOneOf(kept.reason, away.reasons)) << kept.reason;
                EXPECT_NE(kept.reason.find(scratch.Target().Describe()), std::string::npos) << kept.reason;
                EXPECT_EQ(kept.waiting, static_cast<std::size_t>(i - 2));
            }
            const auto still = keeper.Drain();
            EXPECT_EQ(still.stored, 0u);
            EXPECT_EQ(still.waiting, 3u);
        }
        // Back: a Drain between units sends what waits.
        const auto drained = keeper.Drain();
        EXPECT_EQ(drained.stored, 3u);
        EXPECT_EQ(drained.waiting, 0u);
        EXPECT_TRUE(keeper.Keep(units[6]).stored);
        {
            const auto held = away.takeAway(scratch);
            EXPECT_FALSE(keeper.Keep(units[7]).stored);
        }
        // The station ends before the store came back.
    }
    // The next start sends it.
    ResultsKeeper keeper(scratch.Open(), spool);
    EXPECT_EQ(keeper.Waiting(), 1u);
    const auto drained = keeper.Drain();
    EXPECT_EQ(drained.stored, 1u);
    EXPECT_EQ(drained.waiting, 0u);
    EXPECT_TRUE(keeper.Keep(units[8]).stored);
    EXPECT_EQ(scratch.ArrivalOrder(), ids);
    EXPECT_EQ(scratch.Incomplete(), 0);
    for (const UnitRecord& u : units)
        EXPECT_EQ(keeper.Store().FindUnit(u.unitId), u);
}

// A unit waiting in the spool goes before the next one, even when the store came back
// without a Drain between them.
TEST(StoreAwayOrder, TheSpoolGoesBeforeTheNextUnit) {
    ScratchStore scratch(Engine::Sqlite);
    ResultsKeeper keeper(scratch.Open(), scratch.Folder() + "/station.spool");
    const UnitRecord a = MakeUnit("A0001", "L1", "2026-12-16 10:01", "pass");
    const UnitRecord b = MakeUnit("A0002", "L1", "2026-12-16 10:02", "pass");
    const UnitRecord c = MakeUnit("A0003", "L1", "2026-12-16 10:03", "pass");
    EXPECT_TRUE(keeper.Keep(a).stored);
    {
        const auto held = scratch.HoldWriteLock();
        EXPECT_FALSE(keeper.Keep(b).stored);
    }
    const auto kept = keeper.Keep(c);
    EXPECT_TRUE(kept.stored);
    EXPECT_EQ(kept.waiting, 0u);
    EXPECT_EQ(scratch.ArrivalOrder(), (std::vector<std::string>{a.unitId, b.unitId, c.unitId}));
}

// Texts that PostgreSQL would refuse (a NUL, bytes that are not UTF-8) are kept with markers,
// so that no unit waits in the spool for ever.
TEST(StoreAwayOrder, TextsTheEngineWouldRefuseAreKeptWithMarkers) {
    for (const Engine engine : TestedEngines()) {
        ScratchStore scratch(engine);
        ResultsKeeper keeper(scratch.Open(), scratch.Folder() + "/station.spool");
        UnitRecord unit = MakeUnit("A\xe9", "L1", "2026-12-16 10:01", "fail", 2, {1});
        unit.steps[1].reply = std::string("[Ok\0\x81]", 6);
        const auto kept = keeper.Keep(unit);
        EXPECT_TRUE(kept.stored) << EngineName(engine) << ": " << kept.reason;
        const auto stored = keeper.Store().FindUnit(unit.unitId);
        ASSERT_TRUE(stored) << EngineName(engine);
        EXPECT_EQ(stored->serial, "A\u27e8E9\u27e9");
        EXPECT_EQ(stored->steps[1].reply, "[Ok\u27e8NUL\u27e9\u27e8""81\u27e9]");
    }
}

// --yield reads a file that cannot be written (a copy on a read-only disk): reading takes no
// write lock and changes nothing. (Under Wine run as root no file is read-only: nothing to show.)
TEST(StoreReadOnly, YieldAndHistoryReadAFileThatCannotBeWritten) {
    if (!ReadOnlyHolds())
        return;
    ScratchStore scratch(Engine::Sqlite);
    const UnitRecord unit = MakeUnit("A0001", "L1", "2026-12-16 10:01", "fail", 3, {2});
    ASSERT_TRUE(scratch.Open()->Put(unit));
    const auto held = MakeSqliteFileReadOnly(scratch);
    ASSERT_TRUE(held);
    auto store = scratch.Open();
    const auto yield = store->Yield({});
    ASSERT_EQ(yield.size(), 1u);
    EXPECT_EQ(yield[0].units, 1);
    EXPECT_EQ(store->History("A0001", At("2026-12-16 10:02")).testedBefore, 1);
    EXPECT_EQ(store->FindUnit(unit.unitId), unit);
}

// --yield on a file that is not there (a name mistyped) says so, and makes no file.
TEST(StoreReadOnly, ReadingAFileThatIsNotThereMakesNone) {
    TempFolder folder("kxr-results");
    const std::string path = folder.Path() + "/mistyped.sqlite";
    auto store = ResultsStore::Open(ResultsTarget::Parse(path));
    try {
        store->Yield({});
        FAIL() << "a yield of nothing";
    } catch (const ResultsError& e) {
        EXPECT_EQ(std::string(e.what()), "the results file " + path + " does not exist");
    }
    EXPECT_FALSE(std::filesystem::exists(NativePath(path)));
}

} // namespace
