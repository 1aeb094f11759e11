/*
 * Writes tested units to the store and reads them back as records, yields and histories, in SQL
 * that both engines run. The engine's subclass supplies the transactions, the statements and the
 * expressions for time and byte order. Work on units is a lambda handed to InWrite or InRead,
 * which open the transaction, end it when the lambda returns or throws, and give up the connection
 * after a ResultsError. The schema must be current before the tables are used: InRead sees to that
 * until schemaChecked_ is set, Put in every transaction. Rows come back as optional texts, which
 * Number, Key and Text turn into fields.
 */
#include "ResultsStore.h"

#include "PostgresStore.h"
#include "ResultsError.h"
#include "ResultsSchema.h"
#include "SqliteStore.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

std::unique_ptr<ResultsStore> ResultsStore::Open(const ResultsTarget& target,
                                                 const StoreSettings& settings) {
    if (target.engine == ResultsTarget::Engine::Postgres)
        return OpenPostgresStore(target, settings);
    return OpenSqliteStore(target, settings);
}

// The return type is deduced, so this definition has to stand above the methods that call it. The
// result of `work` is held until Commit has returned: Put's true reaches the caller only for a
// unit that is committed.
template <typename Work> auto ResultsStore::InWrite(Work work) {
    BeginWrite();
    try {
        // A void result cannot be kept in a variable across Commit, hence a branch of its own.
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            Commit();
        } else {
            auto result = work();
            Commit();
            return result;
        }
    } catch (const ResultsError&) {
        // A ResultsError comes from the engine or from the schema check, and either way the
        // connection is given up. Rollback goes first, while there is still a connection to roll
        // back on.
        Rollback();
        Forget();
        throw;
    } catch (...) {
        // Another exception (no memory, say) tells nothing about the connection, so it is kept.
        Rollback();
        throw;
    }
}

// The schema check runs before BeginRead because StoredSchemaVersion and Prepare each open a
// transaction of their own. `work` has to return a value; there is no branch for void here.
template <typename Work> auto ResultsStore::InRead(Work work) {
    if (!schemaChecked_) {
        // Reading needs no write: a store of the current version is read as it is (a copy on a
        // read-only disk too); an older one is brought up first.
        const int version = StoredSchemaVersion();
        if (version > CurrentSchemaVersion)
            throw NewerSchema(version);
        if (version < CurrentSchemaVersion)
            Prepare();
        // Reached only when nothing above threw: after a failed check the next read checks again.
        schemaChecked_ = true;
    }
    BeginRead();
    try {
        auto result = work();
        EndRead();
        return result;
    } catch (const ResultsError&) {
        EndRead();
        Forget();
        throw;
    } catch (...) {
        EndRead();
        throw;
    }
}

namespace {

// Null counts as 0, which History relies on: SUM over no rows is null in SQL.
long long Number(const std::optional<std::string>& text) {
    return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

// Unlike Number, this keeps null apart from 0, so a step without a key does not turn into one with
// key 0.
std::optional<int> Key(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return static_cast<int>(Number(text));
}

std::string Text(const std::optional<std::string>& text) { return text.value_or(""); }

} // namespace

ResultsError ResultsStore::NewerSchema(int version) const {
    return ResultsError(ResultsError::Kind::Refused,
                        Describe() + " has schema version " + std::to_string(version) +
                            ", newer than this kxr-check knows (" +
                            std::to_string(CurrentSchemaVersion) +
                            "): use the kxr-check that wrote it, or a newer one");
}

// A store already at `version` or above is left as it is, so this never lowers a schema. Whatever
// it throws makes InWrite roll back the statements run so far.
int ResultsStore::UpgradeInTransaction(int version) {
    // Without the table the version is 0. A table with no row, several rows or a null is refused,
    // whereas StoredSchemaVersion reads an empty table as 0; a read of such a store therefore goes
    // on to Prepare and is refused here.
    const auto stored = [&]() -> int {
        if (!HasTable("kxr_schema"))
            return 0;
        const Rows rows = Query("SELECT version FROM kxr_schema");
        if (rows.size() != 1 || !rows[0][0])
            throw ResultsError(ResultsError::Kind::Refused,
                               Describe() + " has a table kxr_schema that does not hold one version");
        return static_cast<int>(Number(rows[0][0]));
    };
    const auto newer = [&](int have) {
        if (have > CurrentSchemaVersion)
            throw NewerSchema(have);
    };
    // The first look is made without LockSchema, so that the usual case, a current schema at each
    // Put, does not wait for that lock.
    int have = stored();
    newer(have);
    if (have >= version)
        return have;
    // Another station may be upgrading too: one at a time, and read again once it is ours.
    LockSchema();
    have = stored();
    newer(have);
    if (have >= version)
        return have;
    // At version 0 no migration has run, so tables with these names belong to something else and
    // must not be built upon.
    if (have == 0 && (HasTable("units") || HasTable("steps")))
        throw ResultsError(ResultsError::Kind::Refused,
                           Describe() + " has tables units or steps that this program did not make");
    // The row with 0 gives the UPDATE below something to change. Without it the UPDATE would match
    // no row, and the next call would find an empty table and refuse the store.
    if (!HasTable("kxr_schema")) {
        Run("CREATE TABLE kxr_schema (version INTEGER NOT NULL)");
        Run("INSERT INTO kxr_schema (version) VALUES (0)");
    }
    // Migrations()[n] leads from version n to n + 1: from 1 to 3, entries 1 and 2 run, in that
    // order.
    for (int n = have; n < version; ++n)
        for (const std::string& statement : Migrations()[n])
            Run(statement);
    // Written in the same transaction as the migrations, so the number and the tables change
    // together or not at all.
    Run("UPDATE kxr_schema SET version = $1", {Value::Of(static_cast<long long>(version))});
    return version;
}

void ResultsStore::Prepare() {
    InWrite([&] { UpgradeInTransaction(CurrentSchemaVersion); });
    schemaChecked_ = true;
}

void ResultsStore::UpgradeSchemaTo(int version) {
    // schemaChecked_ is left alone, since `version` may be below the current one: while it is
    // still false, the next read brings the store up the rest of the way.
    InWrite([&] { UpgradeInTransaction(version); });
}

// This cannot go through InRead, which calls it for its own check. Here any exception gives up the
// connection, not just a ResultsError.
int ResultsStore::StoredSchemaVersion() {
    BeginRead();
    try {
        int version = 0;
        if (HasTable("kxr_schema")) {
            const Rows rows = Query("SELECT version FROM kxr_schema");
            version = rows.empty() ? 0 : static_cast<int>(Number(rows[0][0]));
        }
        EndRead();
        return version;
    } catch (...) {
        EndRead();
        Forget();
        throw;
    }
}

bool ResultsStore::Put(const UnitRecord& unit) {
    // Checked before the transaction, so a record that is turned down here never takes the write
    // lock.
    CheckUnitRecord(unit);
    return InWrite([&] {
        // Read again in every unit's transaction: another program may have changed it since.
        UpgradeInTransaction(CurrentSchemaVersion);
        schemaChecked_ = true;
        // A unit that is already there changes 0 rows and raises no error, so sending one again
        // after an uncertain commit does no harm.
        const long long added = Run(
            "INSERT INTO units (unit_id, serial, model, firmware, date, plan, station, operator,"
            " started, ended, outcome, step_count)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)"
            " ON CONFLICT (unit_id) DO NOTHING",
            {Value::Of(unit.unitId), Value::Of(unit.serial), Value::Of(unit.model),
             Value::Of(unit.firmware), Value::Of(unit.date), Value::Of(unit.plan),
             Value::Of(unit.station), Value::Of(unit.operatorName), Value::Of(unit.started),
             Value::Of(unit.ended), Value::Of(unit.outcome),
             Value::Of(static_cast<long long>(unit.steps.size()))});
        // The steps came with the unit the first time, so none are added now. InWrite still
        // commits, which keeps an upgrade made above.
        if (added == 0)
            return false;
        // Many rows a statement: one round trip per hundred steps on a server.
        constexpr std::size_t rowsPerStatement = 100;
        // Must equal the number of columns in the INSERT and of values pushed per step below. A
        // full statement carries 100 * 10 = 1000 values; 250 steps take three statements, of 100,
        // 100 and 50 rows.
        constexpr int columns = 10;
        for (std::size_t first = 0; first < unit.steps.size(); first += rowsPerStatement) {
            const std::size_t last = std::min(unit.steps.size(), first + rowsPerStatement);
            std::string sql = "INSERT INTO steps (unit_id, step_index, name, key, sent, reply,"
                              " outcome, value, attempts, milliseconds) VALUES ";
            Values values;
            for (std::size_t i = first; i < last; ++i) {
                const StepRecord& step = unit.steps[i];
                sql += i == first ? "(" : ", (";
                // `values` does not hold this row yet, so its size is the number of placeholders
                // already used: the first row gets $1 to $10, the second $11 to $20. The values
                // must be pushed after this loop, not before.
                for (int c = 1; c <= columns; ++c)
                    sql += (c == 1 ? "$" : ", $") + std::to_string(values.size() + c);
                sql += ")";
                // The order is that of the column list above. The casts pick the overload for
                // whole numbers, as a plain int would fit long long and double equally well. An
                // absent key or value is stored as null.
                for (const Value& v :
                     {Value::Of(unit.unitId), Value::Of(static_cast<long long>(step.index)),
                      Value::Of(step.name), Value::Of(step.key), Value::Of(step.sent),
                      Value::Of(step.reply), Value::Of(step.outcome), Value::Of(step.value),
                      Value::Of(static_cast<long long>(step.attempts)),
                      Value::Of(step.milliseconds)})
                    values.push_back(v);
            }
            Run(sql, values);
        }
        return true;
    });
}

std::vector<YieldRow> ResultsStore::Yield(const YieldQuery& query) {
    return InRead([&] {
        // An empty `since` lets every day through, as no text sorts before the empty one; an empty
        // station has its own test in the WHERE.
        const Values values = {Value::Of(query.since), Value::Of(query.station)};
        // The units that count, each with its place among its serial number's units of the
        // station's day (first and last), and whether its serial number failed before it.
        const std::string here =
            "WITH here AS ("
            " SELECT u.station, substr(u.started, 1, 10) AS day, u.outcome,"
            "  ROW_NUMBER() OVER (PARTITION BY u.station, substr(u.started, 1, 10),"
            "   COALESCE(NULLIF(u.serial, ''), u.unit_id)"
            "   ORDER BY " + Instant("u.started") + ", " + Bytewise("u.unit_id") + ") AS nth,"
            "  ROW_NUMBER() OVER (PARTITION BY u.station, substr(u.started, 1, 10),"
            "   COALESCE(NULLIF(u.serial, ''), u.unit_id)"
            "   ORDER BY " + Instant("u.started") + " DESC, " + Bytewise("u.unit_id") +
            " DESC) AS nth_last,"
            "  CASE WHEN u.serial <> '' AND EXISTS (SELECT 1 FROM units p"
            "   WHERE p.serial = u.serial AND p.outcome <> 'pass'"
            "   AND " + Instant("p.started") + " < " + Instant("u.started") + ")"
            "   THEN 1 ELSE 0 END AS failed_before"
            " FROM units u"
            " WHERE substr(u.started, 1, 10) >= CAST($1 AS TEXT)"
            "  AND (CAST($2 AS TEXT) = '' OR u.station = CAST($2 AS TEXT)))";
        // Say a serial number fails, then passes twice on one day: units 3, serials 1, firstPass 0
        // (its nth = 1 row failed), finalPass 1 (its nth_last = 1 row passed). If it passes at
        // once the next day, failed_before still keeps it out of firstPass. That look back covers
        // the whole table, whatever day and station the query asks for.
        const Rows counts = Query(
            here +
                " SELECT station, day, COUNT(*),"
                "  SUM(CASE WHEN nth = 1 THEN 1 ELSE 0 END),"
                "  SUM(CASE WHEN nth = 1 AND outcome = 'pass' AND failed_before = 0"
                "   THEN 1 ELSE 0 END),"
                "  SUM(CASE WHEN nth_last = 1 AND outcome = 'pass' THEN 1 ELSE 0 END)"
                " FROM here GROUP BY station, day ORDER BY day, " + Bytewise("station"),
            values);
        // ROW_NUMBER gives equal counts different places, so at most three steps remain: of counts
        // 5, 4, 4 and 2, the 2 drops out. Name and key settle ties; a missing key sorts as -1
        // because SQLite puts nulls first and PostgreSQL last.
        const Rows failed = Query(
            "WITH failed AS ("
            " SELECT u.station, substr(u.started, 1, 10) AS day, s.name, s.key, COUNT(*) AS n"
            " FROM steps s JOIN units u ON u.unit_id = s.unit_id"
            " WHERE s.outcome IN ('fail', 'error')"
            "  AND substr(u.started, 1, 10) >= CAST($1 AS TEXT)"
            "  AND (CAST($2 AS TEXT) = '' OR u.station = CAST($2 AS TEXT))"
            " GROUP BY u.station, substr(u.started, 1, 10), s.name, s.key),"
            " ranked AS ("
            " SELECT station, day, name, key, n, ROW_NUMBER() OVER (PARTITION BY station, day"
            "  ORDER BY n DESC, " + Bytewise("name") + ", COALESCE(key, -1)) AS place"
            " FROM failed)"
            " SELECT station, day, name, key, n FROM ranked WHERE place <= 3"
            " ORDER BY day, " + Bytewise("station") + ", place",
            values);
        std::vector<YieldRow> rows;
        // Holds positions in `rows`, not pointers, which would dangle when the vector grows.
        std::map<std::pair<std::string, std::string>, std::size_t> at;
        for (const Row& row : counts) {
            YieldRow y;
            y.station = Text(row[0]);
            y.day = Text(row[1]);
            y.units = Number(row[2]);
            y.serials = Number(row[3]);
            y.firstPass = Number(row[4]);
            y.finalPass = Number(row[5]);
            // Taken before the push_back, when the size is still the new row's position.
            at[{y.station, y.day}] = rows.size();
            rows.push_back(y);
        }
        for (const Row& row : failed) {
            // Failed steps are attached only to a station and day that have counts. They arrive
            // ordered by place, so mostFailed ends up with the most failures first.
            const auto found = at.find({Text(row[0]), Text(row[1])});
            if (found != at.end())
                rows[found->second].mostFailed.push_back({Text(row[2]), Key(row[3]), Number(row[4])});
        }
        return rows;
    });
}

UnitHistory ResultsStore::History(const std::string& serial, const std::string& started) {
    UnitHistory history;
    // Units without a serial number have nothing in common, so they get no history.
    if (serial.empty())
        return history;
    return InRead([&] {
        const Values values = {Value::Of(serial), Value::Of(started)};
        // Both sides go through Instant because the texts may differ in UTC offset: 10:00+02:00 is
        // earlier than 09:00+00:00 though it sorts after it. The comparison is strict, so a unit
        // is not part of its own history.
        const std::string before = "u.serial = CAST($1 AS TEXT) AND " + Instant("u.started") +
                                   " < " + Instant("CAST($2 AS TEXT)");
        const Rows counts = Query("SELECT COUNT(*), SUM(CASE WHEN u.outcome <> 'pass' THEN 1"
                                  " ELSE 0 END) FROM units u WHERE " + before,
                                  values);
        // An aggregate without GROUP BY gives one row even when no unit matches, so at(0) finds
        // it.
        history.testedBefore = Number(counts.at(0)[0]);
        history.failedBefore = Number(counts.at(0)[1]) > 0;
        // The LEFT JOIN keeps a unit that has no failed step; its step columns are then null and
        // failedStep stays empty. Units started at the same instant are told apart by id, so the
        // answer does not vary.
        const Rows last = Query(
            "SELECT u.outcome, u.started, u.station, s.name, s.key FROM units u"
            " LEFT JOIN steps s ON s.unit_id = u.unit_id AND s.step_index ="
            "  (SELECT MIN(f.step_index) FROM steps f WHERE f.unit_id = u.unit_id"
            "   AND f.outcome IN ('fail', 'error'))"
            " WHERE " + before +
                " ORDER BY " + Instant("u.started") + " DESC, " + Bytewise("u.unit_id") +
                " DESC LIMIT 1",
            values);
        if (!last.empty()) {
            UnitHistory::Last l{Text(last[0][0]), Text(last[0][1]), Text(last[0][2]), {}};
            if (last[0][3])
                l.failedStep = FailedStep{Text(last[0][3]), Key(last[0][4]), 0};
            history.last = l;
        }
        return history;
    });
}

std::optional<UnitRecord> ResultsStore::FindUnit(const std::string& unitId) {
    return InRead([&]() -> std::optional<UnitRecord> {
        const Rows units = Query(
            "SELECT unit_id, serial, model, firmware, date, plan, station, operator, started,"
            " ended, outcome FROM units WHERE unit_id = CAST($1 AS TEXT)",
            {Value::Of(unitId)});
        if (units.empty())
            return std::nullopt;
        const Row& u = units[0];
        // Filled by position: the columns of the SELECT must stay in the order of UnitRecord's
        // fields.
        UnitRecord unit{Text(u[0]), Text(u[1]), Text(u[2]), Text(u[3]), Text(u[4]), Text(u[5]),
                        Text(u[6]), Text(u[7]), Text(u[8]), Text(u[9]), Text(u[10]), {}};
        for (const Row& s : Query("SELECT step_index, name, key, sent, reply, outcome, value,"
                                  " attempts, milliseconds FROM steps"
                                  " WHERE unit_id = CAST($1 AS TEXT) ORDER BY step_index",
                                  {Value::Of(unitId)})) {
            StepRecord step;
            step.index = static_cast<int>(Number(s[0]));
            step.name = Text(s[1]);
            step.key = Key(s[2]);
            step.sent = Text(s[3]);
            step.reply = Text(s[4]);
            step.outcome = Text(s[5]);
            // No value stays apart from a measured 0.
            if (s[6])
                step.value = std::strtod(s[6]->c_str(), nullptr);
            step.attempts = static_cast<int>(Number(s[7]));
            step.milliseconds = Number(s[8]);
            unit.steps.push_back(step);
        }
        return unit;
    });
}

std::vector<std::string> ResultsStore::UnitIds() {
    return InRead([&] {
        std::vector<std::string> ids;
        for (const Row& row :
             Query("SELECT unit_id FROM units ORDER BY " + Instant("started") + ", " +
                   Bytewise("unit_id")))
            ids.push_back(Text(row[0]));
        return ids;
    });
}
