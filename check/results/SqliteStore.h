#pragma once

#include "ResultsStore.h"

#include <memory>

// The store in a SQLite file, for one station. In WAL mode with synchronous=FULL: a unit whose
// commit returned is on the disk, and a power cut loses no committed unit. The file is opened
// for each transaction and closed after it, so that no connection is held between units: a
// file made read-only, moved or locked is seen at the next unit, and between units the file
// is whole on its own (no -wal beside it) for a person who copies it.
std::unique_ptr<ResultsStore> OpenSqliteStore(const ResultsTarget& target,
                                              const StoreSettings& settings);
