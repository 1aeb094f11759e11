#include "PostgresStore.h"

#include "ResultsError.h"

// No libpq is to be had for the Windows build: a station there keeps its results in a SQLite
// file, and its spool as everywhere.
std::unique_ptr<ResultsStore> OpenPostgresStore(const ResultsTarget& target, const StoreSettings&) {
    throw ResultsError(ResultsError::Kind::Refused,
                       "this kxr-check.exe has no PostgreSQL client, so it cannot use " +
                           target.Describe() +
                           ": keep the results in a SQLite file (--results FILE), or run the "
                           "station on Linux");
}
