// kxr-check --station end to end: the real program waits for keyboard emulators that the test
// plugs and unplugs on pseudo-terminals, and keeps each unit in a real SQLite file or on a real
// PostgreSQL server of the test program's own (tests/support/PgServer). Its screen is read from
// its standard output (plain lines, not a terminal), its store with the store's own queries.
#include "StationRig.h"
#include "ReadOnlyFile.h"
#include "StoreTestSupport.h"

#include "PgServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The units in the store, in the order it received them: "serial outcome steps" each.
std::vector<std::string> StoredUnits(const ScratchStore& store) {
    std::vector<std::string> units;
    for (const std::string& id : store.ArrivalOrder())
        units.push_back(store.Exec("SELECT serial || ' ' || outcome || ' ' || step_count"
                                   " FROM units WHERE unit_id = '" + id + "'"));
    return units;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StationEngines : public ::testing::TestWithParam<Engine> {};

INSTANTIATE_TEST_SUITE_P(Engines, StationEngines, ::testing::ValuesIn(TestedEngines()),
                         [](const auto& info) { return EngineName(info.param); });

// Three units plugged one after another: one passes, one fails at its firmware, and the failed
// serial number plugged again passes. Each verdict shown, each unit stored once with its steps,
// the shift's counts and first-pass yield right, the history of the repeat told, a report of
// each kind per unit, and --yield from the store.
TEST_P(StationEngines, ThreeUnitsOneFailedAndRepeatedAreCountedAndStoredOnce) {
    ScratchStore store(GetParam());
    StationRig rig(store.Target().location);
    const std::string junit = rig.Folder() + "/junit", traffic = rig.Folder() + "/traffic";
    fs::create_directory(junit);
    fs::create_directory(traffic);
    ChildProcess& station = rig.Start({"--junit", junit, "--transcript", traffic, "--record",
                                       rig.Folder() + "/line.csv"});
    ASSERT_TRUE(station.WaitForOutput("Waiting for a keyboard...\n", 10s)) << station.Output();

    const struct {
        std::vector<std::string> sim;
        const char* verdict;
    } units[] = {{{"--serial", "A0001"}, "PASS  A0001\n"},
                 {{"--serial", "A0002", "--firmware", "0.99"},
                  "FAIL  A0002\n      firmware: expected \"1.00\", got \"0.99\"\n"},
                 {{"--serial", "A0002"}, "PASS  A0002\n"}};
    int n = 0;
    for (const auto& unit : units) {
        ++n;
        rig.Plug(3, unit.sim);
        ASSERT_TRUE(station.WaitForCount("Unplug the keyboard\n", n, 20s)) << station.Output();
        EXPECT_NE(station.Output().find(unit.verdict), std::string::npos) << station.Output();
        rig.Unplug(3);
        ASSERT_TRUE(station.WaitForCount("Waiting for a keyboard...\n", n + 1, 20s))
            << station.Output();
    }
    const std::string& out = station.Output();
    EXPECT_NE(out.find("Serial no.: A0002\nHistory: tested once before, last FAIL at "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" on station S1, step 'identity: firmware'\n"), std::string::npos) << out;
    // The counts after each unit: a serial number that failed and then passed is no first pass.
    for (const char* counts :
         {"units 1  passed 1  failed 0  first-pass yield 100.0% (1 of 1)  ",
          "units 2  passed 1  failed 1  first-pass yield 50.0% (1 of 2)  ",
          "units 3  passed 2  failed 1  first-pass yield 50.0% (1 of 2)  "})
        EXPECT_NE(out.find(counts), std::string::npos) << counts << "\n" << out;
    EXPECT_EQ(out.find("NOT STORED"), std::string::npos) << out;

    // Ctrl+C while it waits: it ends at once with the counts.
    ::kill(station.Pid(), SIGINT);
    EXPECT_EQ(station.WaitForExit(10s), 0) << station.Output() << station.ErrorOutput();
    EXPECT_NE(station.Output().find("The station ends: units 3  passed 2  failed 1  first-pass "
                                    "yield 50.0% (1 of 2)  "),
              std::string::npos)
        << station.Output();

    EXPECT_EQ(StoredUnits(store),
              (std::vector<std::string>{"A0001 pass 4", "A0002 fail 4", "A0002 pass 4"}));
    EXPECT_EQ(store.Incomplete(), 0);
    EXPECT_EQ(store.Exec("SELECT COUNT(DISTINCT unit_id) FROM units"), "3");
    EXPECT_EQ(store.Exec("SELECT station || ' ' || operator || ' ' || plan FROM units WHERE "
                         "serial = 'A0001'"),
              "S1 tester station plan");
    // The identity check first, then the plan's steps, a keyed step per key.
    EXPECT_EQ(store.Exec("SELECT s.name || ' ' || s.sent || ' ' || s.reply || ' ' || s.outcome"
                         " FROM steps s JOIN units u ON u.unit_id = s.unit_id"
                         " WHERE u.outcome = 'fail' AND s.step_index = 0"),
              "identity: firmware [Firmware?] 0.99 fail");
    EXPECT_EQ(store.Exec("SELECT COUNT(*) FROM steps WHERE key = 45"), "3");

    // Each unit's reports: a JUnit file and a transcript named after it, and a row.
    const std::vector<std::string> xml = FilesIn(junit), txt = FilesIn(traffic);
    ASSERT_EQ(xml.size(), 3u);
    ASSERT_EQ(txt.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string serial = i == 0 ? "A0001" : "A0002";
        EXPECT_TRUE(std::regex_match(xml[i], std::regex("kxr-" + serial + R"(-\d{8}-\d{6}\.xml)")))
            << xml[i];
        EXPECT_TRUE(std::regex_match(txt[i], std::regex("kxr-" + serial + R"(-\d{8}-\d{6}\.txt)")))
            << txt[i];
    }
    const std::string failed = FileText(junit + "/" + xml[1]) + FileText(junit + "/" + xml[2]);
    EXPECT_NE(failed.find("<property name=\"operator\" value=\"tester\"/>"), std::string::npos)
        << failed;
    EXPECT_NE(failed.find("<failure message=\"expected &quot;1.00&quot;, got &quot;0.99&quot;\"/>"),
              std::string::npos)
        << failed;
    const std::string transcript = FileText(traffic + "/" + txt[0]);
    EXPECT_NE(transcript.find("-> COM3 [Status?]"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("<- COM3 [Ok]"), std::string::npos) << transcript;
    std::ifstream record(rig.Folder() + "/line.csv");
    std::vector<std::string> rows;
    for (std::string row; std::getline(record, row);)
        rows.push_back(row);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(std::regex_match(rows[2], std::regex(".*,COM3,KXR38,0.99,2026-01-15,A0002,fail,"
                                                     "station plan,firmware,S1,tester")))
        << rows[2];

    // The shift as --yield tells it.
    const StationRig::Run yield = rig.Check({"--yield", "--results", store.Target().location});
    EXPECT_EQ(yield.status, 0) << yield.err;
    EXPECT_TRUE(std::regex_search(
        yield.out, std::regex(R"(\nS1 +\d{4}-\d\d-\d\d +3 +2  50\.0% \(1 of 2\) +100\.0% \(2 of 2\) +)"
                              R"('identity: firmware' 1x\n)")))
        << yield.out;
    const StationRig::Run other =
        rig.Check({"--yield", "--results", store.Target().location, "--station", "S2"});
    EXPECT_EQ(other.out, "No units stored for this choice.\n") << other.err;

    // The next shift: A0002, which failed in the last one (the store says so), passes now and
    // is no first pass.
    ChildProcess& next = rig.Start();
    ASSERT_TRUE(next.WaitForOutput("Waiting for a keyboard...\n", 10s)) << next.Output();
    rig.Plug(3, {"--serial", "A0002"});
    ASSERT_TRUE(next.WaitForOutput("Unplug the keyboard\n", 20s)) << next.Output();
    EXPECT_NE(next.Output().find("units 1  passed 1  failed 0  first-pass yield 0.0% (0 of 1)"),
              std::string::npos)
        << next.Output();
    rig.Unplug(3);
    ::kill(next.Pid(), SIGINT);
    EXPECT_EQ(next.WaitForExit(10s), 0) << next.Output() << next.ErrorOutput();
}

// The store goes away in the middle of the shift (the server stopped; the file made read-only)
// and comes back: the units tested meanwhile say NOT STORED YET with the reason, wait in the
// spool, and arrive once each, in order, as soon as the store takes writes again.
TEST_P(StationEngines, AStoreAwayInTheMiddleGetsEveryUnitOnceInOrderWhenBack) {
    ScratchStore store(GetParam());
    StationRig rig(store.Target().location);
    ChildProcess& station = rig.Start();
    ASSERT_TRUE(station.WaitForOutput("Waiting for a keyboard...\n", 10s)) << station.Output();

    for (int n = 1; n <= 4; ++n) {
        if (n == 2) {
            ASSERT_TRUE(SetStoreAway(store, true));
        }
        if (n == 4) {
            ASSERT_TRUE(SetStoreAway(store, false));
        }
        rig.Plug(3, {"--serial", "B000" + std::to_string(n)});
        ASSERT_TRUE(station.WaitForCount("Unplug the keyboard\n", n, 20s)) << station.Output();
        rig.Unplug(3);
        ASSERT_TRUE(station.WaitForCount("Waiting for a keyboard...\n", n + 1, 20s))
            << station.Output();
    }
    const std::string& out = station.Output();
    // Units 2 and 3 waited, each told why; the fourth found the store back and took them first.
    EXPECT_EQ(station.Count("NOT STORED YET: "), 2) << out;
    const std::string reason = GetParam() == Engine::Postgres
                                   ? "NOT STORED YET: the results server " +
                                         store.Target().location + " cannot be reached: "
                                   : "NOT STORED YET: the results file " +
                                         store.Target().location;
    EXPECT_NE(out.find("PASS  B0002\n" + reason), std::string::npos) << out;
    EXPECT_NE(out.find("(2 units wait in the spool)\n"), std::string::npos) << out;
    ::kill(station.Pid(), SIGINT);
    EXPECT_EQ(station.WaitForExit(10s), 0) << station.Output() << station.ErrorOutput();
    EXPECT_EQ(station.Output().find("wait in the spool "), std::string::npos) << station.Output();

    EXPECT_EQ(StoredUnits(store), (std::vector<std::string>{"B0001 pass 4", "B0002 pass 4",
                                                            "B0003 pass 4", "B0004 pass 4"}));
    EXPECT_EQ(store.Incomplete(), 0);
}

// The next unit starts only after this one's port went away: a keyboard that stays plugged is
// not probed again however the ports change, and a second keyboard plugged meanwhile waits its
// turn; it is tested once the first is pulled.
TEST(Station, AUnitIsTestedOnceUntilItsPortWentAway) {
    TempFolder folder("kxr-station-once");
    StationRig rig(folder.Path() + "/results.sqlite");
    ChildProcess& station = rig.Start();
    ASSERT_TRUE(station.WaitForOutput("Waiting for a keyboard...\n", 10s)) << station.Output();
    ChildProcess& first = rig.Plug(3, {"--serial", "C0001"});
    ASSERT_TRUE(station.WaitForOutput("Unplug the keyboard\n", 20s)) << station.Output();

    // A second keyboard comes while the first is still there: the system tells the station of
    // it (the links folder changed), and nothing is probed.
    ChildProcess& second = rig.Plug(4, {"--serial", "C0002"});
    second.Gather(1500ms);
    first.Gather(100ms);
    EXPECT_EQ(second.Count("rx "), 0) << second.Output();
    EXPECT_EQ(first.Count("rx [Status?]"), 1) << first.Output();
    EXPECT_EQ(station.Count("KXR found on "), 1) << station.Output();

    rig.Unplug(3);
    ASSERT_TRUE(station.WaitForCount("Unplug the keyboard\n", 2, 20s)) << station.Output();
    EXPECT_NE(station.Output().find("KXR found on COM4\n"), std::string::npos) << station.Output();
    EXPECT_NE(station.Output().find("PASS  C0002\n"), std::string::npos) << station.Output();
    second.Gather(100ms);
    EXPECT_EQ(second.Count("rx [Status?]"), 1) << second.Output();
}

// With --scan the operator scans each unit's label first; a serial number that differs from
// the keyboard's fails the unit, and the end of the scanner's input ends the shift.
TEST(Station, AScannedSerialNumberThatDiffersFailsTheUnit) {
    TempFolder folder("kxr-station-scan");
    StationRig rig(folder.Path() + "/results.sqlite");
    const std::string scanner = rig.Folder() + "/scanner";
    ASSERT_EQ(::mkfifo(scanner.c_str(), 0600), 0);
    // Held open for writing by the test, as a scanner's device is by the terminal.
    const int typed = ::open(scanner.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(typed, 0);
    ChildProcess& station = rig.Start({"--scan"}, scanner);
    ASSERT_TRUE(station.WaitForOutput("Scan the serial number: ", 10s)) << station.Output();

    ASSERT_EQ(::write(typed, "A0042\n", 6), 6);
    ASSERT_TRUE(station.WaitForOutput("Waiting for a keyboard...\n", 10s)) << station.Output();
    rig.Plug(3, {"--serial", "A0043"});
    ASSERT_TRUE(station.WaitForOutput("Unplug the keyboard\n", 20s)) << station.Output();
    EXPECT_NE(station.Output().find("Scan the serial number: A0042\n"), std::string::npos)
        << station.Output();
    EXPECT_NE(station.Output().find("Check failed: scanned A0042, the keyboard says A0043\n"),
              std::string::npos)
        << station.Output();
    EXPECT_NE(station.Output().find(
                  "FAIL  A0043\n      serial: scanned A0042, the keyboard says A0043\n"),
              std::string::npos)
        << station.Output();
    rig.Unplug(3);
    ASSERT_TRUE(station.WaitForCount("Scan the serial number: ", 2, 10s)) << station.Output();

    // Blanks around the scanned text are no part of it.
    ASSERT_EQ(::write(typed, "  A0044 \n", 9), 9);
    rig.Plug(3, {"--serial", "A0044"});
    ASSERT_TRUE(station.WaitForCount("Unplug the keyboard\n", 2, 20s)) << station.Output();
    EXPECT_NE(station.Output().find("PASS  A0044\n"), std::string::npos) << station.Output();
    rig.Unplug(3);
    ASSERT_TRUE(station.WaitForCount("Scan the serial number: ", 3, 10s)) << station.Output();
    ::close(typed);
    EXPECT_EQ(station.WaitForExit(10s), 0) << station.Output() << station.ErrorOutput();
    EXPECT_NE(station.Output().find("The station ends: units 2  passed 1  failed 1  "),
              std::string::npos)
        << station.Output();
}

// Ctrl+C during a unit ends the station once the unit is kept; a second Ctrl+C ends it at once,
// and that unit is not kept.
TEST(Station, CtrlCDuringAUnitEndsOnceTheUnitIsKept) {
    TempFolder folder("kxr-station-stop");
    // Steps that take a while: the keyboard answers each after 150 ms.
    StationRig rig(folder.Path() + "/results.sqlite",
                   "name = \"slow plan\"\n[[step]]\nsend = \"Led+#\"\nkeys = [13, 14, 15, 16, 17, "
                   "31, 32, 34]\nreply = \"[Ok]\"\n");
    for (const bool twice : {false, true}) {
        ChildProcess& station = rig.Start();
        ASSERT_TRUE(station.WaitForOutput("Waiting for a keyboard...\n", 10s)) << station.Output();
        rig.Plug(3, {"--serial", twice ? "D0002" : "D0001", "--delay", "150"});
        ASSERT_TRUE(station.WaitForOutput("History: ", 20s)) << station.Output();
        ::kill(station.Pid(), SIGINT);
        if (twice) {
            ASSERT_TRUE(station.WaitForOutput("Ctrl+C: the station ends once this unit is kept", 10s))
                << station.Output();
            ::kill(station.Pid(), SIGINT);
            EXPECT_EQ(station.WaitForExit(10s), 128 + SIGINT) << station.Output();
            EXPECT_EQ(station.Output().find("PASS"), std::string::npos) << station.Output();
        } else {
            EXPECT_EQ(station.WaitForExit(20s), 0) << station.Output() << station.ErrorOutput();
            const std::string& out = station.Output();
            const auto told = out.find("Ctrl+C: the station ends once this unit is kept");
            const auto verdict = out.find("PASS  D0001\n");
            const auto end = out.find("The station ends: units 1  passed 1  failed 0  ");
            EXPECT_NE(told, std::string::npos) << out;
            EXPECT_LT(told, verdict) << out;
            EXPECT_LT(verdict, end) << out;
            EXPECT_NE(verdict, std::string::npos) << out;
            EXPECT_EQ(out.find("Unplug the keyboard"), std::string::npos) << out;
        }
        rig.Unplug(3);
    }
    const StationRig::Run yield = rig.Check({"--yield", "--results", rig.Results()});
    EXPECT_NE(yield.out.find("  1        1  100.0% (1 of 1)"), std::string::npos) << yield.out;
}

// What keeps a station from starting is said before any keyboard is touched, with status 2.
TEST(Station, WhatKeepsItFromStartingIsSaidFirst) {
    TempFolder folder("kxr-station-refused");
    StationRig rig(folder.Path() + "/results.sqlite");
    const std::string file = rig.Folder() + "/a-file";
    std::ofstream(file) << "x";
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--junit", file}, "--junit names a folder at a station (a file per unit), and "},
        {{"--transcript", rig.Folder() + "/none"}, " does not exist"},
        {{"--results", "postgresql://kxr:secret@localhost/kxr"}, "password"},
        {{"--results", file}, "is not a SQLite database"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--station", "--plan", rig.PlanPath(), "--station-id", "S9"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const StationRig::Run run = rig.Check(args);
        EXPECT_EQ(run.status, 2) << run.out << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.says << "\n" << run.err;
        EXPECT_EQ(run.out, "") << run.out;
    }

    // Two stations of one name on one store would share a spool: the second is refused.
    ChildProcess& first = rig.Start();
    ASSERT_TRUE(first.WaitForOutput("Waiting for a keyboard...\n", 10s)) << first.Output();
    const StationRig::Run second = rig.Check({"--station", "--plan", rig.PlanPath(), "--results",
                                              rig.Results(), "--station-id", "S1"});
    EXPECT_EQ(second.status, 2) << second.err;
    EXPECT_NE(second.err.find("is another station running with the same --station-id and store?"),
              std::string::npos)
        << second.err;
    const StationRig::Run badDay = rig.Check({"--yield", "--since", "2026-13-01"});
    EXPECT_EQ(badDay.status, 2) << badDay.err;
    EXPECT_NE(badDay.err.find("--since takes a day as YYYY-MM-DD, not '2026-13-01'"),
              std::string::npos)
        << badDay.err;
}

} // namespace
