#pragma once

#include <string>
#include <vector>

// The store's schema, one text for both engines (SQLite takes PostgreSQL's type names), and
// its versions: version N is reached from N-1 by the statements of Migrations()[N-1]. The
// version a database has is in the table kxr_schema; the program brings an older one up to
// CurrentSchemaVersion and refuses a newer one.
//
//   units  one row per unit: unit_id (its id, the primary key), serial, model, firmware, date,
//          plan, station, operator, started, ended (ISO 8601 local times with their offset),
//          outcome (pass, fail, error), step_count (the steps stored with it)
//   steps  one row per step: unit_id, step_index (from 0), name, key (null unless keyed),
//          sent, reply, outcome (pass, fail, error, skipped), value (null unless read),
//          attempts, milliseconds
//   kxr_schema  one row: version
constexpr int CurrentSchemaVersion = 2;

const std::vector<std::vector<std::string>>& Migrations();
