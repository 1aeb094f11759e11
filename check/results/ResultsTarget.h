#pragma once

#include <filesystem>
#include <string>

// Where results go, as --results names it: a PostgreSQL server by a connection URI
// ("postgresql://" or "postgres://"), or else a SQLite file by its path.
struct ResultsTarget {
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    std::string location; // the file's path, or the URI
    // The default file's folder is made when missing; a folder the user named is not (it may
    // be a disk that is not there now, and the results would go to the disk beneath).
    bool makeFolder = false;

    // Throws ResultsError (Refused) for an empty argument.
    static ResultsTarget Parse(const std::string& argument);
    // The default: the SQLite file kxr/results.sqlite in the user's data folder
    // ($XDG_DATA_HOME, else ~/.local/share, on Linux; %LOCALAPPDATA% on Windows).
    static ResultsTarget Default();

    // The spool's file for this store and station: in the data folder's kxr/spool, named after
    // both, so that units wait for the store they were meant for.
    std::string DefaultSpoolPath(const std::string& station) const;
    // How messages name the store: "the results file /x/results.sqlite", "the results server
    // postgresql://line1/kxr".
    std::string Describe() const;
};

// The user's data folder (DataFolder_linux.cpp, DataFolder_win.cpp); throws ResultsError
// (Refused) when the system names none.
std::string UserDataFolder();

// A path given in UTF-8 as the system's own (DataFolder_linux.cpp, DataFolder_win.cpp).
std::filesystem::path NativePath(const std::string& utf8);
