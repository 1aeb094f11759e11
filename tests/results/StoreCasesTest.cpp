// The store's cases, the same on every engine: a unit whole and once, the schema's versions,
// the yield and a serial number's history.
#include "ResultsError.h"
#include "ResultsKeeper.h"
#include "ResultsSchema.h"
#include "StoreTestSupport.h"
#include "YieldReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

class StoreCases : public ::testing::TestWithParam<Engine> {
protected:
    ScratchStore scratch{GetParam()};
};

std::string NameOf(const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); }

INSTANTIATE_TEST_SUITE_P(Engines, StoreCases, ::testing::ValuesIn(TestedEngines()), NameOf);

TEST_P(StoreCases, AUnitIsStoredWholeAndOnce) {
    auto store = scratch.Open();
    UnitRecord unit = MakeUnit("A\u00e90042", "L2", "2026-12-16 10:02", "fail", 40, {7, 13});
    unit.steps[3].value = 0.1 + 0.2;
    unit.steps[4].value = -2024.5;
    unit.steps[5].reply = "[Ok\u27e8NUL\u27e9\u27e8ESC\u27e9\"'\\]";
    unit.operatorName = "J\u00fcrgen";
    EXPECT_TRUE(store->Put(unit));
    EXPECT_EQ(store->FindUnit(unit.unitId), unit);
    // Sent again (a spool that was not emptied): nothing changes.
    UnitRecord again = unit;
    again.outcome = "pass";
    EXPECT_FALSE(store->Put(again));
    EXPECT_EQ(store->FindUnit(unit.unitId), unit);
    EXPECT_EQ(store->UnitIds(), std::vector<std::string>{unit.unitId});
    EXPECT_EQ(scratch.Incomplete(), 0);
    EXPECT_EQ(store->FindUnit("no such unit"), std::nullopt);
}

TEST_P(StoreCases, ANewStoreGetsTheCurrentSchema) {
    auto store = scratch.Open();
    store->Prepare();
    EXPECT_EQ(store->StoredSchemaVersion(), CurrentSchemaVersion);
}

TEST_P(StoreCases, AnOlderSchemaIsUpgradedWithItsUnits) {
    auto store = scratch.Open();
    store->UpgradeSchemaTo(1);
    EXPECT_EQ(store->StoredSchemaVersion(), 1);
    const std::string indexes = GetParam() == Engine::Sqlite
                                    ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"
                                      " AND name IN ('units_serial', 'units_station_started')"
                                    : "SELECT COUNT(*) FROM pg_indexes WHERE indexname IN"
                                      " ('units_serial', 'units_station_started')";
    EXPECT_EQ(scratch.Exec(indexes), "0");
    // A unit that a program of version 1 stored.
    scratch.Exec("INSERT INTO units VALUES ('old-1', 'A0001', 'KXR38', '2.00', '2025-01-01',"
                 " 'plan', 'L1', 'anna', '2026-01-02T08:00:00.000+01:00',"
                 " '2026-01-02T08:00:01.000+01:00', 'pass', 1)");
    scratch.Exec("INSERT INTO steps VALUES ('old-1', 0, 'every LED on', NULL, '[Led+Al]', '[Ok]',"
                 " 'pass', NULL, 1, 12)");
    const UnitRecord unit = MakeUnit("A0002", "L1", "2026-12-16 10:02", "pass");
    EXPECT_TRUE(store->Put(unit));
    EXPECT_EQ(store->StoredSchemaVersion(), CurrentSchemaVersion);
    EXPECT_EQ(scratch.Exec(indexes), "2");
    const auto old = store->FindUnit("old-1");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->serial, "A0001");
    ASSERT_EQ(old->steps.size(), 1u);
    EXPECT_EQ(old->steps[0].milliseconds, 12);
    EXPECT_EQ(store->FindUnit(unit.unitId), unit);
}

TEST_P(StoreCases, ANewerSchemaIsRefusedAndTheUnitSpooled) {
    auto store = scratch.Open();
    store->Prepare();
    scratch.Exec("UPDATE kxr_schema SET version = 99");
    const std::string expected = scratch.Target().Describe() +
                                 " has schema version 99, newer than this kxr-check knows (" +
                                 std::to_string(CurrentSchemaVersion) +
                                 "): use the kxr-check that wrote it, or a newer one";
    try {
        store->Prepare();
        FAIL() << "a newer schema was taken";
    } catch (const ResultsError& e) {
        EXPECT_EQ(e.WhatKind(), ResultsError::Kind::Refused);
        EXPECT_EQ(e.what(), expected);
    }
    ResultsKeeper keeper(scratch.Open(), scratch.Folder() + "/spool");
    const auto kept = keeper.Keep(MakeUnit("A0001", "L1", "2026-12-16 10:02", "pass"));
    EXPECT_FALSE(kept.stored);
    EXPECT_EQ(kept.reason, expected);
    EXPECT_EQ(kept.waiting, 1u);
    EXPECT_EQ(scratch.Exec("SELECT COUNT(*) FROM units"), "0");
}

TEST_P(StoreCases, TablesThatAreNotOursAreLeftAlone) {
    scratch.Exec("CREATE TABLE units (x INTEGER)");
    auto store = scratch.Open();
    try {
        store->Prepare();
        FAIL() << "a foreign table units was taken";
    } catch (const ResultsError& e) {
        EXPECT_EQ(e.WhatKind(), ResultsError::Kind::Refused);
        EXPECT_NE(std::string(e.what()).find("did not make"), std::string::npos) << e.what();
    }
}

// A file that is no database is refused and left as it was, however short: SQLite itself takes
// a file shorter than its header for a new database.
TEST(SqliteStore, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas) {
    TempFolder folder("kxr-not-a-database");
    const std::string path = folder.Path() + "/notes.txt";
    for (const std::string& text : {std::string("x"), std::string(99, 'y'), std::string(4096, 'z'),
                                   std::string("SQLite format 2\0", 16)}) {
        std::ofstream(path, std::ios::binary) << text;
        auto store = ResultsStore::Open(ResultsTarget::Parse(path));
        try {
            store->Prepare();
            ADD_FAILURE() << "a file of " << text.size() << " bytes was taken";
        } catch (const ResultsError& e) {
            EXPECT_EQ(e.WhatKind(), ResultsError::Kind::Refused);
            EXPECT_NE(std::string(e.what()).find("is not a SQLite database"), std::string::npos)
                << e.what();
        }
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    }
}

// Three station-days. A0002 fails then passes (no first pass; final pass) and passes again the
// next day (still no first pass); A0003 fails at L1 and passes at L2 (no first pass there);
// A0006 is tested at two UTC offsets, its pass first in time though later as text.
std::vector<UnitRecord> YieldUnits() {
    std::vector<UnitRecord> units = {
        MakeUnit("A0001", "L1", "2026-12-16 09:00", "pass"),
        MakeUnit("A0002", "L1", "2026-12-16 09:10", "fail", 3, {1}),
        MakeUnit("A0002", "L1", "2026-12-16 09:20", "pass"),
        MakeUnit("A0003", "L1", "2026-12-16 09:30", "fail", 3, {1, 2}),
        MakeUnit("", "L1", "2026-12-16 09:40", "pass"),
        MakeUnit("", "L1", "2026-12-16 09:41", "pass"),
        MakeUnit("A0003", "L2", "2026-12-16 10:00", "pass"),
        MakeUnit("A0004", "L2", "2026-12-16 10:05", "pass"),
        MakeUnit("A0006", "L2", "2026-12-16T09:30:00.000+00:00", "fail", 3, {0}),
        MakeUnit("A0006", "L2", "2026-12-16T10:20:00.000+01:00", "pass"),
        MakeUnit("A0008", "L2", "2026-12-16 10:40", "fail", 3, {1, 2}),
        MakeUnit("A0002", "L1", "2026-12-17 08:00", "pass"),
        MakeUnit("A0005", "L1", "2026-12-17 08:10", "fail", 3, {0}),
        MakeUnit("A0005", "L1", "2026-12-17 08:20", "fail", 3, {0, 2}),
        MakeUnit("A0007", "L1", "2026-12-17 08:30", "fail", 5, {1, 3, 4}),
    };
    // Names that a collation by language orders otherwise than their bytes.
    units[10].steps[1].name = "b step";
    units[10].steps[1].key.reset();
    units[10].steps[2].name = "B step";
    return units;
}

std::vector<YieldRow> ExpectedYield() {
    return {
        {"L1", "2026-12-16", 6, 5, 3, 4, {{"step 1", 1, 2}, {"step 2", {}, 1}}},
        {"L2", "2026-12-16", 5, 4, 2, 2, {{"B step", {}, 1}, {"b step", {}, 1}, {"step 0", {}, 1}}},
        {"L1", "2026-12-17", 4, 3, 0, 1, {{"step 0", {}, 2}, {"step 1", 1, 1}, {"step 2", {}, 1}}},
    };
}

TEST_P(StoreCases, YieldPerStationAndDay) {
    auto store = scratch.Open();
    for (const UnitRecord& unit : YieldUnits())
        ASSERT_TRUE(store->Put(unit));
    const auto all = ExpectedYield();
    EXPECT_EQ(store->Yield({}), all);
    EXPECT_EQ(store->Yield({"2026-12-17", ""}), std::vector<YieldRow>{all[2]});
    EXPECT_EQ(store->Yield({"", "L2"}), std::vector<YieldRow>{all[1]});
    EXPECT_EQ(store->Yield({"2026-12-16", "L1"}), (std::vector<YieldRow>{all[0], all[2]}));
    EXPECT_EQ(store->Yield({"2026-12-18", ""}), std::vector<YieldRow>{});
}

TEST_P(StoreCases, HistoryOfASerialNumber) {
    auto store = scratch.Open();
    for (const UnitRecord& unit : YieldUnits())
        ASSERT_TRUE(store->Put(unit));
    struct Case {
        const char* serial;
        std::string before;
        const char* text;
        bool failedBefore;
    };
    for (const Case& c : {
             Case{"A0002", At("2026-12-17 08:00"),
                  "tested 2 times before, last PASS at 2026-12-16 09:20 on station L1", true},
             Case{"A0002", At("2026-12-16 09:20"),
                  "tested once before, last FAIL at 2026-12-16 09:10 on station L1, step 'step 1' key 1",
                  true},
             Case{"A0003", At("2026-12-16 10:01"),
                  "tested 2 times before, last PASS at 2026-12-16 10:00 on station L2", true},
             // 10:25+01:00 is after the pass (10:20+01:00) and before the fail (09:30+00:00).
             Case{"A0006", At("2026-12-16 10:25"),
                  "tested once before, last PASS at 2026-12-16 10:20 on station L2", false},
             Case{"A0006", At("2026-12-16 10:31"),
                  "tested 2 times before, last FAIL at 2026-12-16 09:30 on station L2, step 'step 0'",
                  true},
             Case{"A0001", At("2026-12-16 09:00"), "not tested before", false},
             Case{"A9999", At("2026-12-20 09:00"), "not tested before", false},
             Case{"", At("2026-12-20 09:00"), "not tested before", false},
         }) {
        const UnitHistory history = store->History(c.serial, c.before);
        EXPECT_EQ(HistoryText(history), c.text) << c.serial << " before " << c.before;
        EXPECT_EQ(history.failedBefore, c.failedBefore) << c.serial << " before " << c.before;
    }
}

TEST(YieldText, ATableALinePerStationAndDay) {
    EXPECT_EQ(YieldText(ExpectedYield()),
              "station  day         units  serials  first-pass yield  final yield     failed most\n"
              "L1       2026-12-16      6        5  60.0% (3 of 5)    80.0% (4 of 5)  'step 1' key 1 2x, 'step 2' 1x\n"
              "L2       2026-12-16      5        4  50.0% (2 of 4)    50.0% (2 of 4)  'B step' 1x, 'b step' 1x, 'step 0' 1x\n"
              "L1       2026-12-17      4        3  0.0% (0 of 3)     33.3% (1 of 3)  'step 0' 2x, 'step 1' key 1 1x, 'step 2' 1x\n");
    EXPECT_EQ(YieldText({}), "No units stored for this choice.\n");
}

} // namespace

#ifdef KXR_WITH_POSTGRES
namespace {

// The password never comes from the command line: a URI that carries one is refused, and says
// where the password goes; the one libpq reads from PGPASSFILE is what the server gets.
TEST(PostgresPassword, AUriWithAPasswordIsRefused) {
    for (const std::string uri : {"postgresql://kxr:secret@localhost/kxr",
                                  "postgres://kxr:s%40cret@%2Ftmp/kxr",
                                  "postgresql://kxr@localhost/kxr?password=secret"}) {
        try {
            ResultsStore::Open(ResultsTarget::Parse(uri));
            ADD_FAILURE() << uri << " was taken";
        } catch (const ResultsError& e) {
            EXPECT_EQ(e.WhatKind(), ResultsError::Kind::Refused);
            const std::string what = e.what();
            EXPECT_NE(what.find("carries a password"), std::string::npos) << what;
            EXPECT_NE(what.find("~/.pgpass"), std::string::npos) << what;
            EXPECT_NE(what.find("PGPASSWORD"), std::string::npos) << what;
            EXPECT_EQ(what.find("secret"), std::string::npos) << what;
        }
    }
}

TEST(PostgresPassword, ThePasswordComesFromLibpqsOwnPlaces) {
    ScratchStore scratch(Engine::Postgres);
    const std::string passFile = std::getenv("PGPASSFILE");
    ::unsetenv("PGPASSFILE");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", scratch.Folder().c_str(), 1); // no ~/.pgpass there
    std::string reason;
    try {
        scratch.Open()->Prepare();
    } catch (const ResultsError& e) {
        reason = e.what();
    }
    ::setenv("PGPASSFILE", passFile.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_NE(reason.find("password"), std::string::npos) << reason;
    EXPECT_NO_THROW(scratch.Open()->Prepare());
}

} // namespace
#endif

#ifndef KXR_WITH_POSTGRES
namespace {

// The Windows build has no libpq: a server's URI is refused, and the message says what to do.
TEST(PostgresWithoutClient, AServersUriIsRefusedWithWhatToDo) {
    try {
        ResultsStore::Open(ResultsTarget::Parse("postgresql://kxr@line1/kxr"));
        FAIL() << "a server's URI was taken without a client";
    } catch (const ResultsError& e) {
        EXPECT_EQ(e.WhatKind(), ResultsError::Kind::Refused);
        EXPECT_EQ(std::string(e.what()),
                  "this kxr-check.exe has no PostgreSQL client, so it cannot use the results "
                  "server postgresql://kxr@line1/kxr: keep the results in a SQLite file "
                  "(--results FILE), or run the station on Linux");
    }
}

} // namespace
#endif
