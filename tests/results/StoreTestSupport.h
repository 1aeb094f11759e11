#pragma once

#include "ResultsStore.h"
#include "ResultsTarget.h"
#include "UnitRecord.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes (on every system).
class TempFolder {
public:
    explicit TempFolder(const std::string& stem);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // In UTF-8, with "/" between names.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A unit as the station would keep it: `steps` steps named "step N" (key N for the odd ones),
// those listed in `failing` failed, started at `started` (a time text, or "YYYY-MM-DD HH:MM"
// for that minute in UTC+01:00).
UnitRecord MakeUnit(const std::string& serial, const std::string& station,
                    const std::string& started, const std::string& outcome, int steps = 3,
                    const std::vector<int>& failing = {});

// "2026-12-16 10:02" as a time text in UTC+01:00 (and seconds, milliseconds added).
std::string At(const std::string& minute, int seconds = 0, int ms = 0);

// The engines a case runs on: SQLite everywhere, PostgreSQL where the tests have a server.
enum class Engine { Sqlite, Postgres };
std::vector<Engine> TestedEngines();
std::string EngineName(Engine engine);

// A store of its own for one test: a file in a temporary folder, or a new database on the
// test program's server.
class ScratchStore {
public:
    explicit ScratchStore(Engine engine);
    Engine WhichEngine() const { return engine_; }
    const ResultsTarget& Target() const { return target_; }
    std::unique_ptr<ResultsStore> Open(int waitMs = 200) const;
    const std::string& Folder() const { return folder_.Path(); }
    // The unit ids in the order the store received them (SQLite: rowid; PostgreSQL: the
    // transaction that wrote them).
    std::vector<std::string> ArrivalOrder() const;
    // The units whose step_count differs from the steps stored with them, and steps without
    // their unit.
    long long Incomplete() const;
    // Another program holds the store's write lock (SQLite: a write transaction; PostgreSQL:
    // the table units locked in a transaction) until the result is released.
    std::shared_ptr<void> HoldWriteLock() const;
    // One statement on the store, as another program would run it; the first value.
    std::string Exec(const std::string& sql) const;

private:
    Engine engine_;
    TempFolder folder_;
    std::string database_;
    ResultsTarget target_;
};
