#pragma once

#include "ResultsStore.h"

#include <memory>

// The store on a PostgreSQL server, for a line of stations (PostgresStore_linux.cpp, through
// libpq). The Windows build has no libpq: there a postgresql:// URI is refused with a message
// that says so (PostgresStore_win.cpp).
std::unique_ptr<ResultsStore> OpenPostgresStore(const ResultsTarget& target,
                                                const StoreSettings& settings);
