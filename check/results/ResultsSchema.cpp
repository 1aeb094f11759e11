/*
 * Holds the SQL that builds the results database, as a list of steps applied in order, each a list
 * of statements.
 */
#include "ResultsSchema.h"

const std::vector<std::vector<std::string>>& Migrations() {
    // Order counts at both levels: units is created before steps, whose unit_id refers to it, and
    // the indexes need the tables of the first entry. A database at version 1 needs only the
    // second entry. The number of entries has to match CurrentSchemaVersion, so a new entry goes
    // at the end and the constant rises with it.
    static const std::vector<std::vector<std::string>> migrations = {
        // 1: the units and their steps.
        {
            "CREATE TABLE units ("
            " unit_id TEXT PRIMARY KEY,"
            " serial TEXT NOT NULL,"
            " model TEXT NOT NULL,"
            " firmware TEXT NOT NULL,"
            " date TEXT NOT NULL,"
            " plan TEXT NOT NULL,"
            " station TEXT NOT NULL,"
            " operator TEXT NOT NULL,"
            " started TEXT NOT NULL,"
            " ended TEXT NOT NULL,"
            " outcome TEXT NOT NULL,"
            " step_count INTEGER NOT NULL)",
            "CREATE TABLE steps ("
            " unit_id TEXT NOT NULL REFERENCES units (unit_id),"
            " step_index INTEGER NOT NULL,"
            " name TEXT NOT NULL,"
            " key INTEGER,"
            " sent TEXT NOT NULL,"
            " reply TEXT NOT NULL,"
            " outcome TEXT NOT NULL,"
            " value DOUBLE PRECISION,"
            " attempts INTEGER NOT NULL,"
            " milliseconds BIGINT NOT NULL,"
            " PRIMARY KEY (unit_id, step_index))",
        },
        // 2: the indexes of a unit's history (by serial) and of the yield (by station and day).
        {
            "CREATE INDEX units_serial ON units (serial)",
            "CREATE INDEX units_station_started ON units (station, started)",
        },
    };
    return migrations;
}
