// kxr-check.exe --all under Wine: several keyboard emulators on COM ports that Wine maps to their
// links, all asked at once through the Win32 serial component (a reading and a writing thread per
// port) and checked side by side; a test plan run on one of them, with its reports and exit
// statuses as on Linux; and a station's unit, kept in a SQLite file. The Windows stage of ./dev test sets the scene and runs this
// with KXR_WINE_CHECK (the program), KXR_WINE (wine64), KXR_WINE_RUNTIME (the runtime folder
// whose links folder Wine maps) and KXR_WINE_BENCH_COMS (the mapped ports' numbers, three);
// without them it is skipped.
#include "ChildProcess.h"
#include "E2eEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// What the Windows stage gives these tests: the program, Wine, the runtime folder and the
// mapped ports' numbers; `Given` is false elsewhere, and the test is skipped.
struct WineScene {
    std::string check = Env("KXR_WINE_CHECK"), wine = Env("KXR_WINE"),
                runtime = Env("KXR_WINE_RUNTIME");
    std::vector<std::string> coms;
    WineScene() {
        std::istringstream list(Env("KXR_WINE_BENCH_COMS"));
        for (std::string com; list >> com;)
            coms.push_back(com);
    }
    bool Given() const {
        return !check.empty() && !wine.empty() && !runtime.empty() && coms.size() == 3;
    }
};

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CheckUnderWine, EveryKeyboardOnTheBenchIsFoundAndCheckedInOneRun) {
    const WineScene scene;
    if (!scene.Given())
        GTEST_SKIP() << "only in the Windows stage of ./dev test";
    const std::string &check = scene.check, &wine = scene.wine, &runtime = scene.runtime;
    const std::vector<std::string>& coms = scene.coms;

    // A keyboard, one with old firmware, and one answering [ready], which the search passes over.
    const std::vector<std::vector<std::string>> args = {
        {"--serial", "W0001"}, {"--serial", "W0002", "--firmware", "0.99"}, {"--lower"}};
    std::vector<std::unique_ptr<ChildProcess>> sims;
    for (std::size_t i = 0; i < coms.size(); ++i) {
        std::vector<std::string> a = {"--com", coms[i]};
        a.insert(a.end(), args[i].begin(), args[i].end());
        sims.push_back(std::make_unique<ChildProcess>(
            E2eEnvironment::SimBinary(), a,
            ChildProcess::Env{{"XDG_RUNTIME_DIR", runtime}, {"KXR_PORTMAP_LINKS_ONLY", "1"}}));
        ASSERT_TRUE(sims.back()->WaitForOutput("keyboard on COM" + coms[i], 10s))
            << sims.back()->Output();
    }

    // Wine's programs write to files: through a pipe, Wine's own processes would hold it.
    const std::string out = runtime + "/check.out", err = runtime + "/check.err";
    ChildProcess program(
        "/bin/sh", {"-c", "exec \"$0\" \"$1\" --all --expect firmware=1.00 Led+Al >\"$2\" 2>\"$3\"",
                    wine, check, out, err});
    const int status = program.WaitForExit(60s);
    const std::string report = FileText(out);
    EXPECT_EQ(status, 1) << report << FileText(err);

    // The keyboards in COM order, each as a run on it alone tells it; after them, the ports of
    // Wine's own list that could not be opened, which are not this test's.
    const auto section = [](const std::string& com, const std::string& firmware,
                            const std::string& failed, const std::string& serial) {
        return "KXR found on COM" + com + "\nModel: KXR38\nFirmware: " + firmware + "\n" + failed +
               "Date: 2026-01-15\nSerial no.: " + serial + "\n[Led+Al] -> [Ok]\n";
    };
    const std::string keyboards =
        section(coms[0], "1.00", "", "W0001") + "\n" +
        section(coms[1], "0.99", "Check failed: firmware expected \"1.00\", got \"0.99\"\n",
                "W0002");
    // A Windows program's standard output ends its lines in CR LF.
    std::string lines;
    for (const char c : keyboards)
        lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(report.substr(0, lines.size()), lines) << report;
    EXPECT_EQ(report.find("COM" + coms[2]), std::string::npos) << report;

    // The keyboards got the probe, the queries and the command, in order; the one passed over
    // got the probe alone.
    for (std::size_t i = 0; i < 2; ++i) {
        ChildProcess& sim = *sims[i];
        ASSERT_TRUE(sim.WaitForOutput("rx [Led+Al]", 10s)) << sim.Output();
        std::size_t at = 0;
        for (const char* frame :
             {"[Status?]", "[Model?]", "[Firmware?]", "[Date?]", "[SerialNo?]", "[Led+Al]"}) {
            at = sim.Output().find(std::string("rx ") + frame, at);
            ASSERT_NE(at, std::string::npos) << frame << " not received in order\n" << sim.Output();
        }
        EXPECT_EQ(sim.Count("rx "), 6) << sim.Output();
    }
    sims[2]->Gather(100ms);
    EXPECT_EQ(sims[2]->Count("rx "), 1) << sims[2]->Output();
    EXPECT_EQ(sims[2]->Count("rx [Status?]"), 1) << sims[2]->Output();
    for (auto& sim : sims)
        sim->Terminate();
}

TEST(CheckUnderWine, APlanRunsWithItsReportsAndExitStatuses) {
    const WineScene scene;
    if (!scene.Given())
        GTEST_SKIP() << "only in the Windows stage of ./dev test";
    const std::string &check = scene.check, &wine = scene.wine, &runtime = scene.runtime,
                      &com = scene.coms[0];
    ChildProcess sim(E2eEnvironment::SimBinary(), {"--com", com, "--serial", "W0001"},
                     ChildProcess::Env{{"XDG_RUNTIME_DIR", runtime}, {"KXR_PORTMAP_LINKS_ONLY", "1"}});
    ASSERT_TRUE(sim.WaitForOutput("keyboard on COM" + com, 10s)) << sim.Output();

    // The Windows program sees the Linux folders through Wine's drive Z:.
    const std::string plan = runtime + "/plan.toml", junit = runtime + "/unit.xml";
    std::ofstream(plan) << "name = \"wine plan\"\n[match]\nserial = '^W\\d{4}$'\n"
                           "[[step]]\nname = \"all LEDs\"\nsend = \"Led+Al\"\nreply = \"[Ok]\"\n"
                           "[[step]]\nsend = \"Led+#\"\nkeys = [13, 45]\nreply = \"[Ok]\"\n"
                           "[[step]]\nsend = \"Led+20\"\nreply = \"[Ok]\"\n"
                           "[[step]]\nsend = \"Buzzer+\"\nconfirm = \"Sounded?\"\n"
                           "[[step]]\nname = \"date\"\nsend = \"Date?\"\nmin = 2024\nmax = 2030\n";
    const auto run = [&](const std::string& args, std::string& report) {
        const std::string out = runtime + "/plan.out", err = runtime + "/plan.err";
        ChildProcess program("/bin/sh", {"-c", "exec \"$0\" \"$1\" -q --port " + com +
                                                   " --plan Z:" + plan + " " + args +
                                                   " >\"$2\" 2>\"$3\"",
                                         wine, check, out, err});
        const int status = program.WaitForExit(60s);
        report = FileText(out) + FileText(err);
        return status;
    };

    std::string report;
    EXPECT_EQ(run("--answers yes --junit Z:" + junit, report), 1) << report;
    std::string lines;
    for (const char c : std::string("KXR found on COM" + com +
                                    "\nPlan: wine plan\nModel: KXR38\nFirmware: 1.00\n"
                                    "Date: 2026-01-15\nSerial no.: W0001\npass    all LEDs: "))
        lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(report.substr(0, lines.size()), lines) << report;
    for (const char* line : {"pass    [Led+13] -> [Ok] (", "pass    [Led+45] -> [Ok] (",
                             "FAIL    [Led+20] -> [Unknown] (",
                             "pass    [Buzzer+] -> [Ok] (", "answered yes)",
                             "pass    date: [Date?] -> [Date=2026-01-15] (",
                             "Result: FAIL (5 steps passed, 1 failed); first: [Led+20]\r\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    const std::string xml = FileText(junit);
    EXPECT_NE(xml.find("<testsuite name=\"wine plan COM" + com + " W0001\" tests=\"7\" "
                       "failures=\"1\" errors=\"0\" skipped=\"0\""),
              std::string::npos)
        << xml;

    // A question without an answer is refused before anything is sent (standard input is no
    // console here); a report that cannot be written makes the run say 5.
    EXPECT_EQ(run("", report), 2) << report;
    EXPECT_NE(report.find("give --answers yes or --answers no"), std::string::npos) << report;
    EXPECT_EQ(run("--answers yes --junit Z:" + runtime, report), 5) << report;
    EXPECT_NE(report.find("the JUnit report could not be written to Z:" + runtime + ": "),
              std::string::npos)
        << report;
    sim.Terminate();
}


// kxr-check.exe --station under Wine: the operator scans the unit's label (standard input, a
// file here: the scanner's line, then the end of the input, which ends the shift), the unit on
// a mapped port is tested with the plan, kept in a SQLite file, its JUnit report written in a
// folder; the emulator ended, the station waits for the next unit, and --yield reads the store.
TEST(CheckUnderWine, AStationTestsAUnitKeepsItAndWaitsUntilItWent) {
    const WineScene scene;
    if (!scene.Given())
        GTEST_SKIP() << "only in the Windows stage of ./dev test";
    const std::string &check = scene.check, &wine = scene.wine, &runtime = scene.runtime,
                      &com = scene.coms[0];
    auto sim = std::make_unique<ChildProcess>(
        E2eEnvironment::SimBinary(), std::vector<std::string>{"--com", com, "--serial", "W0007"},
        ChildProcess::Env{{"XDG_RUNTIME_DIR", runtime}, {"KXR_PORTMAP_LINKS_ONLY", "1"}});
    ASSERT_TRUE(sim->WaitForOutput("keyboard on COM" + com, 10s)) << sim->Output();

    const std::string plan = runtime + "/station.toml", store = runtime + "/station.sqlite",
                      junit = runtime + "/station-junit", scanned = runtime + "/scanned.txt";
    std::ofstream(plan) << "name = \"wine station\"\n[[step]]\nname = \"all LEDs\"\n"
                           "send = \"Led+Al\"\nreply = \"[Ok]\"\n";
    std::ofstream(scanned) << "W0007\r\n";
    std::filesystem::create_directories(junit);
    const std::string out = runtime + "/station.out", err = runtime + "/station.err";
    ChildProcess station(
        "/bin/sh",
        {"-c",
         "exec \"$0\" \"$1\" --station --scan --plan Z:\"$2\" --results Z:\"$3\" --junit "
         "Z:\"$4\" --station-id W1 --operator tester <\"$5\" >\"$6\" 2>\"$7\"",
         wine, check, plan, store, junit, scanned, out, err});
    // The verdict, then the wait for the unit to go: read from the file as it grows.
    const auto says = [&](const std::string& text) {
        for (int i = 0; i < 600 && FileText(out).find(text) == std::string::npos; ++i) {
            if (station.WaitForExit(100ms) >= 0)
                break;
        }
        return FileText(out).find(text) != std::string::npos;
    };
    ASSERT_TRUE(says("Unplug the keyboard\r\n")) << FileText(out) << FileText(err);
    sim.reset(); // unplugged: the emulator ends, its port goes
    ASSERT_TRUE(says("The station ends: ")) << FileText(out) << FileText(err);
    EXPECT_EQ(station.WaitForExit(30s), 0) << FileText(out) << FileText(err);
    const std::string screen = FileText(out);
    for (const char* line :
         {"Scan the serial number: W0007\r\n", "Scanned: W0007\r\n",
          "History: not tested before\r\n", "PASS  W0007\r\n", "Unplug the keyboard\r\n",
          "The station ends: units 1  passed 1  failed 0  first-pass yield 100.0% (1 of 1)"})
        EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
    EXPECT_EQ(screen.find("NOT STORED"), std::string::npos) << screen;
    std::size_t reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(junit))
        reports += entry.path().filename().string().rfind("kxr-W0007-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(reports, 1u);

    ChildProcess yield("/bin/sh", {"-c", "exec \"$0\" \"$1\" --yield --results Z:\"$2\" >\"$3\"",
                                   wine, check, store, out});
    EXPECT_EQ(yield.WaitForExit(60s), 0);
    EXPECT_NE(FileText(out).find("W1 "), std::string::npos) << FileText(out);
    EXPECT_NE(FileText(out).find("100.0% (1 of 1)"), std::string::npos) << FileText(out);
}

} // namespace
