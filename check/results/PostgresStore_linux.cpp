/*
 * Runs the store's statements on a PostgreSQL server over one libpq connection, which is opened
 * when a read or write begins and opened anew once it is found broken. Run, Query and LockSchema
 * use that connection as it stands, so they belong between a Begin call and the Commit, Rollback
 * or EndRead that closes the transaction. Values travel as text parameters beside the SQL, and
 * results come back as text. A statement that fails ends in Fail, which turns the server's
 * SQLSTATE into Away (a later try may work) or Refused (a person must act).
 */
#include "PostgresStore.h"

#include "ResultsError.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The first line of a libpq message, without its "ERROR:  " or "FATAL:  " start.
std::string FirstLine(const char* message) {
    std::string text = message ? message : "";
    // Without a newline, find gives npos and substr keeps the whole text. "FATAL:  no such
    // role\nmore" becomes "no such role".
    text = text.substr(0, text.find('\n'));
    for (const char* start : {"ERROR:  ", "FATAL:  "})
        if (text.compare(0, std::strlen(start), start) == 0)
            text.erase(0, std::strlen(start));
    return text.empty() ? "no reason given" : text;
}

// Throws Refused when the URI holds a password (or cannot be read at all).
void RefusePassword(const std::string& uri) {
    char* error = nullptr;
    // Only parses, without connecting. Options the URI does not name come back with a null value,
    // so a password from PGPASSWORD or a password file is not seen here and does not count.
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    if (!options) {
        // Copied before the message is freed, since the exception needs the text afterwards.
        const std::string why = FirstLine(error);
        PQfreemem(error);
        throw ResultsError(ResultsError::Kind::Refused, "the results URI cannot be read: " + why);
    }
    bool password = false;
    // The array ends with an entry whose keyword is null. An empty password in the URI is let
    // through.
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
            password = true;
    PQconninfoFree(options);
    if (password)
        throw ResultsError(
            ResultsError::Kind::Refused,
            "the results URI carries a password: it would show in the process list and the "
            "shell's history. Leave it out of the URI and put it where libpq reads it: "
            "~/.pgpass (or the file PGPASSFILE names), a service file (PGSERVICE), or "
            "PGPASSWORD");
}

class PostgresStore : public ResultsStore {
public:
    PostgresStore(const ResultsTarget& target, const StoreSettings& settings)
        : ResultsStore(target.Describe()), uri_(target.location), settings_(settings) {
        // Checked before anything connects: a URI that is refused never reaches the server.
        RefusePassword(uri_);
    }
    ~PostgresStore() override { Forget(); }

protected:
    void BeginWrite() override {
        Connect();
        Exec("BEGIN");
    }
    void Commit() override {
        const Result result(PQexec(conn_, "COMMIT"), &PQclear);
        // A transaction that had failed answers COMMIT with the tag ROLLBACK, and no error.
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            Fail(result.get(), "could not commit");
        if (std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0)
            throw ResultsError(ResultsError::Kind::Away,
                               Describe() + " did not commit the transaction (" +
                                   PQcmdStatus(result.get()) + ")");
    }
    void Rollback() noexcept override {
        // With no open transaction nothing is sent, so a call after a commit does no harm. The
        // outcome of the ROLLBACK is dropped, because this also runs while another error is being
        // handled and must not throw.
        if (conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE)
            PQclear(PQexec(conn_, "ROLLBACK"));
    }
    void BeginRead() override {
        Connect();
        // One snapshot for the queries of one answer.
        Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    void EndRead() noexcept override { Rollback(); }
    void Forget() noexcept override {
        if (conn_)
            PQfinish(conn_);
        // Nulled so that a second call does nothing and Connect knows it must open a new
        // connection.
        conn_ = nullptr;
    }
    // The server holds this lock until the transaction ends and has no separate unlock, so it must
    // be taken after BEGIN. Programs that pass the same number wait for each other here, for as
    // long as lock_timeout allows.
    void LockSchema() override { Exec("SELECT pg_advisory_xact_lock(7305470001)"); }

    long long Run(const std::string& sql, const Values& values) override {
        const Result result = Execute(sql, values);
        // An INSERT of one row gives "1". Statements that count no rows, such as CREATE TABLE,
        // give an empty string, and the number of returned rows, 0 for them, is used instead.
        const char* tuples = PQcmdTuples(result.get());
        return *tuples ? std::atoll(tuples) : PQntuples(result.get());
    }

    Rows Query(const std::string& sql, const Values& values) override {
        const Result result = Execute(sql, values);
        Rows rows;
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            Row row;
            for (int c = 0; c < PQnfields(result.get()); ++c) {
                // PQgetvalue gives an empty string for a null too, so only this test keeps the two
                // apart.
                if (PQgetisnull(result.get(), r, c))
                    row.emplace_back();
                else
                    row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                                 static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    bool HasTable(const std::string& name) override {
        // current_schema() limits the search to the schema where an unqualified CREATE TABLE would
        // put the table; 'r' is an ordinary table and 'p' a partitioned one. The name is compared
        // exactly, case included.
        return !Query("SELECT 1 FROM pg_catalog.pg_class c"
                      " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                      " WHERE n.nspname = current_schema() AND c.relname = CAST($1 AS TEXT)"
                      " AND c.relkind IN ('r', 'p')",
                      {Value::Of(name)})
                    .empty();
    }
    std::string Instant(const std::string& text) const override {
        return "(" + text + ")::timestamptz";
    }
    // The database's collation may order by language; "C" orders by bytes, as SQLite does.
    std::string Bytewise(const std::string& text) const override {
        return text + " COLLATE \"C\"";
    }

private:
    void Connect() {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK)
            return;
        Forget();
        // Ours first: what the URI says wins (expand_dbname reads it where dbname stands).
        const std::string connectTimeout = std::to_string(settings_.connectSeconds);
        // The two arrays run in parallel up to the null. The keepalives let a silent link be
        // noticed while idle: a first probe after 10 seconds, then 3 probes 5 seconds apart, about
        // 25 seconds in all.
        const char* keywords[] = {"connect_timeout", "application_name", "client_encoding",
                                  "keepalives_idle", "keepalives_interval", "keepalives_count",
                                  "dbname", nullptr};
        const char* values[] = {connectTimeout.c_str(), "kxr-check", "UTF8", "10", "5", "3",
                                uri_.c_str(), nullptr};
        conn_ = PQconnectdbParams(keywords, values, 1);
        if (!conn_)
            throw ResultsError(ResultsError::Kind::Away, Describe() + " cannot be reached: out of memory");
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before Forget frees it.
            const std::string why = FirstLine(PQerrorMessage(conn_));
            Forget();
            throw ResultsError(ResultsError::Kind::Away, Describe() + " cannot be reached: " + why);
        }
        try {
            // A lock held by another program is waited for as long as SQLite's busy timeout;
            // no statement of ours may hold the station up for long.
            Exec(("SET lock_timeout = " + std::to_string(settings_.waitMs)).c_str());
            // Longer than the lock timeout, so that waiting for a lock ends first and under its
            // own code: with waitMs 2000, a lock is given up after 2000 ms and a statement after
            // 32000 ms.
            Exec(("SET statement_timeout = " + std::to_string(settings_.waitMs + 30000)).c_str());
        } catch (...) {
            // A connection left open here would pass the check at the top of Connect next time and
            // be used without its timeouts.
            Forget();
            throw;
        }
    }

    void Exec(const char* sql) {
        const Result result(PQexec(conn_, sql), &PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            Fail(result.get(), "refused a statement");
    }

    Result Execute(const std::string& sql, const Values& values) {
        // Sized once and never grown: params points into these strings, which must stay in place
        // until the query has been sent. A Null value leaves its pointer null, which libpq sends
        // as SQL NULL.
        std::vector<std::string> texts(values.size());
        std::vector<const char*> params(values.size(), nullptr);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const Value& v = values[i];
            switch (v.type) {
            case Value::Type::Null: continue;
            case Value::Type::Integer: texts[i] = std::to_string(v.integer); break;
            case Value::Type::Real: {
                char text[32];
                // 17 significant digits bring any finite double back unchanged: 0.1 is sent as
                // 0.10000000000000001. The longest such text has 24 characters and fits the
                // buffer.
                std::snprintf(text, sizeof text, "%.17g", v.real);
                texts[i] = text;
                break;
            }
            case Value::Type::Text: texts[i] = v.text; break;
            }
            params[i] = texts[i].c_str();
        }
        // No parameter types are given, so the server infers each from its place in the SQL; the
        // final 0 asks for results as text.
        Result result(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                   params.data(), nullptr, nullptr, 0),
                      &PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            Fail(result.get(), "refused a statement");
        return result;
    }

    [[noreturn]] void Fail(const PGresult* result, const std::string& what) {
        // The order of the tests below matters. A broken connection often leaves no SQLSTATE, so a
        // missing code counts as a lost connection before any code is compared.
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state ? state : "";
        const std::string why = FirstLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
        const auto is = [&](const char* start) { return code.compare(0, std::strlen(start), start) == 0; };
        using K = ResultsError::Kind;
        if (PQstatus(conn_) != CONNECTION_OK || code.empty() || is("08"))
            throw ResultsError(K::Away, Describe() + " lost the connection: " + why);
        // 55P03 is a lock not obtained in time; 57014 is a cancelled statement, as when
        // statement_timeout runs out.
        if (code == "55P03" || code == "57014")
            throw ResultsError(K::Away, Describe() + " is locked by another program (waited " +
                                            std::to_string(settings_.waitMs) + " ms: " + why + ")");
        // Disk full, too many connections, shutting down, a read-only server, I/O errors,
        // serialization and deadlocks: another try may work.
        if (is("53") || is("57P") || is("58") || code == "25006" || code == "40001" ||
            code == "40P01")
            throw ResultsError(K::Away, Describe() + " cannot take the unit now: " + why);
        // What is left, such as a syntax error (42601) or a broken constraint (23505), would fail
        // the same way again.
        throw ResultsError(K::Refused, Describe() + " " + what + ": " + why);
    }

    std::string uri_;
    StoreSettings settings_;
    PGconn* conn_ = nullptr;
};

} // namespace

std::unique_ptr<ResultsStore> OpenPostgresStore(const ResultsTarget& target,
                                                const StoreSettings& settings) {
    return std::make_unique<PostgresStore>(target, settings);
}
