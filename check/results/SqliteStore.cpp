#include "SqliteStore.h"

#include "ResultsError.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class SqliteStore : public ResultsStore {
public:
    SqliteStore(const ResultsTarget& target, const StoreSettings& settings)
        : ResultsStore(target.Describe()), path_(target.location),
          makeFolder_(target.makeFolder), settings_(settings) {}
    ~SqliteStore() override { Close(); }

protected:
    void BeginWrite() override {
        Connect(true);
        // IMMEDIATE: the write lock now (or the busy timeout), never half-way through.
        ClosedOnFailure([&] { Exec("BEGIN IMMEDIATE"); });
    }
    void Commit() override {
        Exec("COMMIT");
        // A COMMIT that returned SQLITE_DONE is durable (synchronous=FULL); one that did not
        // has thrown above and left the transaction to the rollback.
        Close();
    }
    void Rollback() noexcept override {
        // SQLite may have ended the transaction itself after an error such as a full disk, and a
        // ROLLBACK would then fail. sqlite3_exec is called directly because Exec throws.
        if (db_ && !sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Close();
    }
    void BeginRead() override {
        Connect(false);
        // A plain BEGIN takes no lock; the first SELECT fixes the snapshot that the later ones
        // see.
        ClosedOnFailure([&] { Exec("BEGIN"); });
    }
    void EndRead() noexcept override { Rollback(); }
    void Forget() noexcept override { Close(); }

    long long Run(const std::string& sql, const Values& values) override {
        Statement statement(*this, sql, values);
        while (statement.Step()) {
        }
        // Counts the last INSERT, UPDATE or DELETE on the connection; a statement such as CREATE
        // TABLE leaves the earlier count standing.
        return sqlite3_changes(db_);
    }

    Rows Query(const std::string& sql, const Values& values) override {
        Statement statement(*this, sql, values);
        Rows rows;
        while (statement.Step()) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(statement.handle); ++c) {
                switch (sqlite3_column_type(statement.handle, c)) {
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                case SQLITE_FLOAT: {
                    char text[32];
                    // 17 significant digits bring the same double back when the text is parsed:
                    // 0.1 gives 0.10000000000000001.
                    std::snprintf(text, sizeof text, "%.17g",
                                  sqlite3_column_double(statement.handle, c));
                    row.emplace_back(text);
                    break;
                }
                // Integers arrive here too, as SQLite's own text; the byte count keeps a NUL
                // inside a text.
                default:
                    row.emplace_back(std::string(
                        reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, c)),
                        static_cast<std::size_t>(sqlite3_column_bytes(statement.handle, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    bool HasTable(const std::string& name) override {
        return !Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = $1",
                      {Value::Of(name)})
                    .empty();
    }
    // julianday takes the offset into account, so 10:02+01:00 and 09:02+00:00 on one day compare
    // as the same instant, which the raw texts would not.
    std::string Instant(const std::string& text) const override {
        return "julianday(" + text + ")";
    }
    // SQLite's default collation, BINARY, is the order of the bytes.
    std::string Bytewise(const std::string& text) const override { return text; }

private:
    struct Statement {
        Statement(SqliteStore& store, const std::string& sql, const Values& values)
            : store(store) {
            const int rc = sqlite3_prepare_v2(store.db_, sql.c_str(), -1, &handle, nullptr);
            if (rc != SQLITE_OK)
                store.Fail(rc);
            // The statements write $1, $2...: SQLite numbers each name at its first use.
            for (std::size_t i = 0; i < values.size(); ++i) {
                const std::string name = "$" + std::to_string(i + 1);
                // In a statement where $2 stands before $1, $2 has index 1 and values[0] must go
                // to index 2. A value the statement does not name gives 0 and is skipped.
                const int at = sqlite3_bind_parameter_index(handle, name.c_str());
                if (at == 0)
                    continue;
                const Value& v = values[i];
                int bound = SQLITE_OK;
                switch (v.type) {
                case Value::Type::Null: bound = sqlite3_bind_null(handle, at); break;
                case Value::Type::Integer: bound = sqlite3_bind_int64(handle, at, v.integer); break;
                case Value::Type::Real: bound = sqlite3_bind_double(handle, at, v.real); break;
                case Value::Type::Text:
                    // SQLITE_STATIC makes SQLite keep the pointer without a copy, so the values
                    // must outlive the Statement; Run and Query hold them for the whole call.
                    bound = sqlite3_bind_text(handle, at, v.text.data(),
                                              static_cast<int>(v.text.size()), SQLITE_STATIC);
                    break;
                }
                if (bound != SQLITE_OK)
                    store.Fail(bound);
            }
        }
        ~Statement() { sqlite3_finalize(handle); }
        // True while it gives a row.
        bool Step() {
            const int rc = sqlite3_step(handle);
            if (rc == SQLITE_ROW)
                return true;
            if (rc != SQLITE_DONE)
                store.Fail(rc);
            return false;
        }
        SqliteStore& store;
        sqlite3_stmt* handle = nullptr;
    };

    // Connect opens only when db_ is null, so a connection left behind by a failed begin would be
    // taken up by the next one.
    template <typename Work> void ClosedOnFailure(Work work) {
        try {
            work();
        } catch (...) {
            Close();
            throw;
        }
    }

    void Connect(bool write) {
        if (!db_)
            ClosedOnFailure([&] { Open(write); });
    }

    void Open(bool write) {
        namespace fs = std::filesystem;
        const fs::path path = NativePath(path_);
        std::error_code ec;
        if (write && makeFolder_ && path.has_parent_path())
            fs::create_directories(path.parent_path(), ec);
        if (!write && !fs::exists(path, ec))
            throw ResultsError(ResultsError::Kind::Refused, Describe() + " does not exist");
        // SQLite takes a file shorter than its header for a new database and writes over it:
        // a file with anything in it is a database only when it begins as one.
        if (const auto size = fs::file_size(path, ec); !ec && size > 0) {
            // 16 bytes with the closing NUL, which is part of SQLite's file header. A 10-byte file
            // fails the read and is refused; an empty or absent one skips the check.
            static constexpr char magic[] = "SQLite format 3";
            char head[sizeof magic] = {};
            std::ifstream file(path, std::ios::binary);
            if (file && !file.read(head, sizeof head))
                throw Error(ResultsError::Kind::Refused, "is not a SQLite database");
            if (file && std::memcmp(head, magic, sizeof magic) != 0)
                throw Error(ResultsError::Kind::Refused, "is not a SQLite database");
        }
        // No URI names: a path is a path.
        const int flags = SQLITE_OPEN_READWRITE | (write ? SQLITE_OPEN_CREATE : 0) |
                          SQLITE_OPEN_NOMUTEX;
        // Even a failed open usually sets db_, so Fail can take the message from it and
        // ClosedOnFailure still has to close it.
        const int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc);
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, settings_.waitMs);
        const auto journal = Query("PRAGMA journal_mode = WAL", {});
        if (journal.empty() || !journal[0][0] || *journal[0][0] != "wal")
            throw Error(ResultsError::Kind::Away,
                        "cannot be put in WAL mode (journal mode " +
                            (journal.empty() ? std::string("unknown") : journal[0][0].value_or("")) +
                            ")");
        // In WAL mode NORMAL may lose the last commits to a power cut; FULL syncs each commit.
        Exec("PRAGMA synchronous = FULL");
        // Holds for this connection only and has no effect inside a transaction, so it is set at
        // each open, ahead of BEGIN.
        Exec("PRAGMA foreign_keys = ON");
    }

    void Close() noexcept {
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    void Exec(const char* sql) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc);
    }

    ResultsError Error(ResultsError::Kind kind, const std::string& what) const {
        return ResultsError(kind, Describe() + " " + what);
    }

    [[noreturn]] void Fail(int rc) {
        // Copied while db_ is still open: the connection is closed as the exception is handled,
        // and SQLite's own text would go with it.
        const std::string engine = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        const int system = db_ ? sqlite3_system_errno(db_) : 0;
        const std::string why = system ? std::string(std::strerror(system)) : engine;
        using K = ResultsError::Kind;
        // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT, 517, gives
        // 5, SQLITE_BUSY.
        switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw Error(K::Away, "is locked by another program (waited " +
                                     std::to_string(settings_.waitMs) + " ms: " + engine + ")");
        case SQLITE_READONLY:
            throw Error(K::Away, "cannot be written: " + engine);
        case SQLITE_FULL:
            throw Error(K::Away, "cannot be written: the disk is full");
        case SQLITE_CANTOPEN:
            throw Error(K::Away, "cannot be opened: " + why);
        case SQLITE_IOERR:
            throw Error(K::Away, "cannot be written: " + engine + " (" + why + ")");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            throw Error(K::Away, "cannot be written: " + engine);
        case SQLITE_NOTADB:
            throw Error(K::Refused, "is not a SQLite database");
        case SQLITE_CORRUPT:
            throw Error(K::Refused, "is damaged: " + engine);
        default:
            throw Error(K::Refused, "refused a statement: " + engine);
        }
    }

    std::string path_;
    bool makeFolder_;
    StoreSettings settings_;
    sqlite3* db_ = nullptr;
};

} // namespace

std::unique_ptr<ResultsStore> OpenSqliteStore(const ResultsTarget& target,
                                              const StoreSettings& settings) {
    // No file is touched yet: a missing or foreign file shows at the first begin.
    return std::make_unique<SqliteStore>(target, settings);
}
