#pragma once

#include "ResultsError.h"
#include "ResultsTarget.h"
#include "UnitRecord.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct StoreSettings {
    // How long a write waits for a lock that another program holds (SQLite's busy timeout,
    // PostgreSQL's lock_timeout) before the store counts as away.
    int waitMs = 2000;
    // How long a connection to the server may take (libpq's connect_timeout, in seconds; a
    // URI's own connect_timeout wins).
    int connectSeconds = 5;
};

// --yield: which units count.
struct YieldQuery {
    std::string since;   // the first day, YYYY-MM-DD; empty: every day
    std::string station; // empty: every station
};

// The steps that failed most at a station on a day (fail or error).
struct FailedStep {
    std::string name;
    std::optional<int> key;
    long long count = 0;
    bool operator==(const FailedStep&) const = default;
};

// One station on one day (the station's local day). A serial number counts once a day: it is
// a first pass when its first unit of the day passed and no unit of it failed before (at any
// station, on any day); it passed in the end when its last unit of the day passed. A unit
// without a serial number counts as one of its own.
struct YieldRow {
    std::string station;
    std::string day;
    long long units = 0;     // units tested, repeats included
    long long serials = 0;   // serial numbers tested
    long long firstPass = 0; // of them, first passes
    long long finalPass = 0; // of them, passed in the end
    std::vector<FailedStep> mostFailed; // at most three, most failures first
    bool operator==(const YieldRow&) const = default;
};

// What the store knows of a serial number before a unit, for the station's screen.
struct UnitHistory {
    long long testedBefore = 0;
    bool failedBefore = false; // a unit of it did not pass: this one can be no first pass
    struct Last {
        std::string outcome;
        std::string started;
        std::string station;
        std::optional<FailedStep> failedStep; // its first step that failed (count unused)
        bool operator==(const Last&) const = default;
    };
    std::optional<Last> last;
    bool operator==(const UnitHistory&) const = default;
};

// One store, on one engine. Every call may throw ResultsError: Away when the store cannot be
// reached or written now, Refused when it cannot be used as it is. Not for several threads.
class ResultsStore {
public:
    // Makes the store for `target`; nothing is opened yet (a password in a URI, or an engine
    // this build has no client for, is Refused here).
    static std::unique_ptr<ResultsStore> Open(const ResultsTarget& target,
                                              const StoreSettings& settings = {});
    virtual ~ResultsStore() = default;

    // Reaches the store and brings its schema up to date: at the station's start, so that a
    // store that cannot be used is said before the first unit.
    void Prepare();
    // The unit and its steps in one transaction, committed before this returns: true when
    // stored, false when a unit with its id was there already (nothing changed).
    bool Put(const UnitRecord& unit);

    std::vector<YieldRow> Yield(const YieldQuery& query);
    // The units of `serial` that started before `started` (a time of UnitRecord's form).
    UnitHistory History(const std::string& serial, const std::string& started);
    // A stored unit with its steps, or none.
    std::optional<UnitRecord> FindUnit(const std::string& unitId);
    // Every stored unit's id, by the time it started.
    std::vector<std::string> UnitIds();
    // The schema version the database has (0 for none yet); reads only.
    int StoredSchemaVersion();

    const std::string& Describe() const { return description_; }

    // Brings the schema to `version` (for the tests of the upgrade: an older schema is made
    // with the program's own migrations).
    void UpgradeSchemaTo(int version);

protected:
    // One value for a statement's $1, $2...: null, a whole number, a real one, or a text.
    struct Value {
        enum class Type { Null, Integer, Real, Text } type = Type::Null;
        long long integer = 0;
        double real = 0;
        std::string text;
        static Value Of(const std::string& t) { Value v; v.type = Type::Text; v.text = t; return v; }
        static Value Of(long long i) { Value v; v.type = Type::Integer; v.integer = i; return v; }
        static Value Of(double d) { Value v; v.type = Type::Real; v.real = d; return v; }
        static Value Of(std::optional<int> i) { return i ? Of(static_cast<long long>(*i)) : Value{}; }
        static Value Of(std::optional<double> d) { return d ? Of(*d) : Value{}; }
    };
    using Values = std::vector<Value>;
    // Rows of texts (a real number with every digit it needs to be read back exactly).
    using Row = std::vector<std::optional<std::string>>;
    using Rows = std::vector<Row>;

    explicit ResultsStore(std::string description) : description_(std::move(description)) {}

    // The engine's part. Each throws ResultsError.
    // A write transaction that holds the lock the schema's upgrade needs.
    virtual void BeginWrite() = 0;
    // Commits; returns only when the commit is known to have happened.
    virtual void Commit() = 0;
    // Ends a transaction that failed; never throws.
    virtual void Rollback() noexcept = 0;
    virtual void BeginRead() = 0;
    virtual void EndRead() noexcept = 0;
    // Runs a statement; the number of rows it changed.
    virtual long long Run(const std::string& sql, const Values& values = {}) = 0;
    virtual Rows Query(const std::string& sql, const Values& values = {}) = 0;
    virtual bool HasTable(const std::string& name) = 0;
    // An expression for the instant a time text names, comparable across UTC offsets.
    virtual std::string Instant(const std::string& text) const = 0;
    // `text` for ORDER BY in the order of its bytes, the same on both engines.
    virtual std::string Bytewise(const std::string& text) const = 0;
    // Inside a write transaction, before the schema is changed: waits until no other program
    // changes it (SQLite's write transaction is already alone).
    virtual void LockSchema() {}
    // After a failure: the connection is given up, and made anew at the next call.
    virtual void Forget() noexcept = 0;

private:
    ResultsError NewerSchema(int version) const;
    // Inside a write transaction: the version, after bringing it to `version` when older.
    int UpgradeInTransaction(int version);
    // Runs `work` in a write transaction: rolled back (and the connection given up after a
    // failure of the engine) when it throws.
    template <typename Work> auto InWrite(Work work);
    template <typename Work> auto InRead(Work work);

    std::string description_;
    bool schemaChecked_ = false;
};
