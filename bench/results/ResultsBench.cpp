// kxr-bench-results [units]: the time the station's Keep takes for a unit of 40 steps, from the
// call to its return (the commit done, or the spool line on the disk), on each engine:
//   SQLite       a file in a temporary folder under /var/tmp (a real disk; /tmp may be memory)
//   PostgreSQL   a server of the bench's own on a Unix socket, syncing its writes (fsync=on),
//                or the one that --postgres URI names
//   spool        the store held by another program: the unit goes to the spool
// Prints per engine the median, 90th percentile and maximum in milliseconds.
#include "PgServer.h"
#include "ResultsKeeper.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

UnitRecord Unit(int n) {
    UnitRecord unit;
    unit.unitId = NewUnitId();
    unit.serial = "B" + std::to_string(10000 + n);
    unit.model = "KXR38";
    unit.firmware = "2.10";
    unit.date = "2026-01-15";
    unit.plan = "KXR end of line";
    unit.station = "BENCH";
    unit.operatorName = "bench";
    unit.started = LocalTimeText(std::chrono::system_clock::now());
    // The plan of 40 steps: every key's LED on, the buzzer, the joystick.
    for (int i = 0; i < 40; ++i) {
        StepRecord step;
        step.index = i;
        step.name = i < 38 ? "every LED on" : i == 38 ? "buzzer" : "joystick";
        if (i < 38)
            step.key = i + 1;
        step.sent = i < 38 ? "[Led+" + std::to_string(i + 1) + "]" : "[Buzzer+]";
        step.reply = "[Ok]";
        step.outcome = "pass";
        step.attempts = 1;
        step.milliseconds = 5;
        unit.steps.push_back(step);
    }
    unit.outcome = "pass";
    unit.ended = unit.started;
    return unit;
}

void Report(const char* engine, std::vector<double> ms, std::size_t stored) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
    std::printf("%-11s %4zu units  median %7.2f ms  p90 %7.2f ms  max %7.2f ms  (%zu stored)\n",
                engine, ms.size(), at(0.5), at(0.9), ms.back(), stored);
}

void Run(const char* engine, const ResultsTarget& target, const std::string& spool, int units,
         const std::function<std::shared_ptr<void>()>& hold = {}) {
    StoreSettings settings;
    settings.waitMs = 0; // held: straight to the spool
    ResultsKeeper keeper(ResultsStore::Open(target, settings), spool);
    keeper.Store().Prepare();
    const auto held = hold ? hold() : nullptr;
    std::vector<double> ms;
    std::size_t stored = 0;
    for (int n = 0; n < units; ++n) {
        const UnitRecord unit = Unit(n);
        const auto start = std::chrono::steady_clock::now();
        const auto kept = keeper.Keep(unit);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        stored += kept.stored;
    }
    Report(engine, ms, stored);
}

} // namespace

int main(int argc, char** argv) {
    int units = 200;
    std::string postgres;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--postgres" && i + 1 < argc)
            postgres = argv[++i];
        else if (!a.empty() && a[0] != '-')
            units = std::max(1, std::atoi(a.c_str()));
        else {
            std::fprintf(stderr, "usage: kxr-bench-results [--postgres URI] [units]\n");
            return 2;
        }
    }
    char pattern[] = "/var/tmp/kxr-bench-results-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    const std::string file = folder + "/results.sqlite";
    std::printf("Keep of a unit of 40 steps, %d units per engine\n", units);
    Run("SQLite", ResultsTarget::Parse(file), folder + "/sqlite.spool", units);
    Run("spool", ResultsTarget::Parse(file), folder + "/held.spool", units, [&] {
        // Another program holds the file's write lock.
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        return std::shared_ptr<void>(db, [](void* d) { sqlite3_close_v2(static_cast<sqlite3*>(d)); });
    });
    {
        std::unique_ptr<PgServer> server;
        std::string uri = postgres;
        if (uri.empty()) {
            server = std::make_unique<PgServer>(true);
            uri = server->Uri(server->NewDatabase());
        }
        Run("PostgreSQL", ResultsTarget::Parse(uri), folder + "/pg.spool", units);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
