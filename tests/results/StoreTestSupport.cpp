/*
 * Gives the store tests their fixtures: temporary folders, made-up units, and a store for each
 * test on SQLite or PostgreSQL. A ScratchStore settles its target once, and what it does later
 * goes to that target, either through ResultsStore or over direct connections that bypass it.
 * These direct connections read back what was stored and hold locks against it. The PostgreSQL
 * half is compiled only with KXR_WITH_POSTGRES; without it, asking for that engine throws in the
 * constructor. The folder is made for both engines, though only SQLite keeps its data there.
 */
#include "StoreTestSupport.h"

#ifdef KXR_WITH_POSTGRES
#include "PgServer.h"
#include <libpq-fe.h>
#endif

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

TempFolder::TempFolder(const std::string& stem) {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name is already taken, so only a clash leads to
    // another try; other failures throw from the call itself. path_ is set only once the folder is
    // this object's own.
    for (int tries = 0; tries < 100; ++tries) {
        const auto path = base / (stem + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(path)) {
            path_ = path.generic_string();
            return;
        }
    }
    throw std::runtime_error("no temporary folder for " + stem);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Cuts by position: the first 10 characters are the day and the 5 from position 11 the time,
// whatever stands between them. At("2026-12-16 10:02", 5, 7) gives
// "2026-12-16T10:02:05.007+01:00". The offset is fixed text, not converted.
std::string At(const std::string& minute, int seconds, int ms) {
    char text[40];
    std::snprintf(text, sizeof text, "%sT%s:%02d.%03d+01:00", minute.substr(0, 10).c_str(),
                  minute.substr(11, 5).c_str(), seconds, ms);
    return text;
}

UnitRecord MakeUnit(const std::string& serial, const std::string& station,
                    const std::string& started, const std::string& outcome, int steps,
                    const std::vector<int>& failing) {
    UnitRecord unit;
    unit.unitId = NewUnitId();
    unit.serial = serial;
    unit.model = "KXR38";
    unit.firmware = "2.10";
    unit.date = "2026-01-15";
    unit.plan = "KXR end of line";
    unit.station = station;
    unit.operatorName = "anna";
    // Sixteen characters is the length of "YYYY-MM-DD HH:MM"; a text of another length is kept as
    // given, so a test can also pass a malformed time.
    unit.started = started.size() == 16 ? At(started) : started;
    unit.ended = unit.started;
    unit.outcome = outcome;
    for (int i = 0; i < steps; ++i) {
        StepRecord step;
        step.index = i;
        step.name = "step " + std::to_string(i);
        if (i % 2 == 1)
            step.key = i;
        step.sent = "[Led+Al]";
        step.reply = "[Ok]";
        step.outcome = "pass";
        // An index outside 0 to steps - 1 matches nothing. The unit's own outcome is not derived
        // from this list, so the caller must pass one that agrees with it.
        for (const int f : failing)
            if (f == i) {
                step.outcome = "fail";
                step.reply = "[Err]";
            }
        step.attempts = 1;
        step.milliseconds = 5 + i;
        unit.steps.push_back(step);
    }
    return unit;
}

std::vector<Engine> TestedEngines() {
#ifdef KXR_WITH_POSTGRES
    return {Engine::Sqlite, Engine::Postgres};
#else
    return {Engine::Sqlite};
#endif
}

std::string EngineName(Engine engine) { return engine == Engine::Sqlite ? "SQLite" : "PostgreSQL"; }

ScratchStore::ScratchStore(Engine engine) : engine_(engine), folder_("kxr-results") {
    if (engine == Engine::Sqlite) {
        target_ = ResultsTarget::Parse(folder_.Path() + "/results.sqlite");
        return;
    }
#ifdef KXR_WITH_POSTGRES
    database_ = PgServer::Shared().NewDatabase();
    target_ = ResultsTarget::Parse(PgServer::Shared().Uri(database_));
#else
    throw std::runtime_error("no PostgreSQL server in this build of the tests");
#endif
}

// Each call opens the same target again, so a test can have several stores at work on the same
// data.
std::unique_ptr<ResultsStore> ScratchStore::Open(int waitMs) const {
    StoreSettings settings;
    settings.waitMs = waitMs;
    return ResultsStore::Open(target_, settings);
}

namespace {

// Runs the first statement in sql and returns the first column of its rows as text, with NULL as
// an empty string. The file is created if it is missing.
std::vector<std::string> SqliteColumn(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(db, &sqlite3_close);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    std::vector<std::string> values;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        // The text belongs to SQLite and lasts only until the next step, so it is copied here.
        values.push_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    // Finalized before owner closes the connection, because sqlite3_close refuses while a
    // statement is still open.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    return values;
}

} // namespace

std::string ScratchStore::Exec(const std::string& sql) const {
    if (engine_ == Engine::Sqlite) {
        const auto values = SqliteColumn(target_.location, sql);
        // A statement without rows and one whose first value is NULL both give "".
        return values.empty() ? "" : values[0];
    }
#ifdef KXR_WITH_POSTGRES
    return PgServer::Shared().Exec(database_, sql);
#else
    return "";
#endif
}

std::vector<std::string> ScratchStore::ArrivalOrder() const {
    if (engine_ == Engine::Sqlite)
        return SqliteColumn(target_.location, "SELECT unit_id FROM units ORDER BY rowid");
#ifdef KXR_WITH_POSTGRES
    // xmin is the transaction that wrote the row; it goes through text because it has no direct
    // cast to bigint. Units written in one transaction tie. Without COALESCE, an empty table would
    // give NULL rather than "".
    const std::string ids = PgServer::Shared().Exec(
        database_, "SELECT COALESCE(string_agg(unit_id, ',' ORDER BY xmin::text::bigint), '')"
                   " FROM units");
    std::vector<std::string> order;
    for (std::size_t at = 0; at < ids.size();) {
        // After the last comma find returns npos, which min turns into the end of the text. For
        // "a,b" the pieces are 0 to 1 and 2 to 3, then at becomes 4 and the loop ends.
        const std::size_t end = std::min(ids.find(',', at), ids.size());
        order.push_back(ids.substr(at, end - at));
        at = end + 1;
    }
    return order;
#else
    return {};
#endif
}

long long ScratchStore::Incomplete() const {
    // Adds two counts: a unit with step_count 3 but 2 stored steps adds 1 however many are
    // missing, while every step without a unit adds 1 itself.
    return std::stoll(Exec(
        "SELECT (SELECT COUNT(*) FROM units u WHERE u.step_count <>"
        " (SELECT COUNT(*) FROM steps s WHERE s.unit_id = u.unit_id))"
        " + (SELECT COUNT(*) FROM steps s WHERE NOT EXISTS"
        " (SELECT 1 FROM units u WHERE u.unit_id = s.unit_id))"));
}

std::shared_ptr<void> ScratchStore::HoldWriteLock() const {
    if (engine_ == Engine::Sqlite) {
        sqlite3* db = nullptr;
        // Without the create flag, the database must already exist. IMMEDIATE takes the write lock
        // now; a plain BEGIN would take it only at the first write.
        if (sqlite3_open_v2(target_.location.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string why = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw std::runtime_error("cannot lock " + target_.location + ": " + why);
        }
        // The deleter runs when the last copy of the pointer goes, and the rollback then frees the
        // lock without changing data.
        return std::shared_ptr<void>(db, [](void* held) {
            sqlite3* db = static_cast<sqlite3*>(held);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
    }
#ifdef KXR_WITH_POSTGRES
    PGconn* conn = PQconnectdb(target_.location.c_str());
    // The lock lasts only as long as its transaction, hence the BEGIN. PQexec returns the result
    // of the last command, or an error if the connection failed, so one check covers both. This
    // mode shuts out readers as well as writers.
    PGresult* result = PQexec(conn, "BEGIN; LOCK TABLE units IN ACCESS EXCLUSIVE MODE");
    const bool locked = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!locked) {
        const std::string why = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot lock the table units: " + why);
    }
    return std::shared_ptr<void>(conn, [](void* held) {
        PGconn* conn = static_cast<PGconn*>(held);
        PQclear(PQexec(conn, "ROLLBACK"));
        PQfinish(conn);
    });
#else
    throw std::runtime_error("no PostgreSQL in this build of the tests");
#endif
}
