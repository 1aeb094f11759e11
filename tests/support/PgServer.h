#pragma once

#include <string>
#include <sys/types.h>

// A PostgreSQL server of the test program's own: a scratch cluster (initdb) in a folder under
// /tmp, listening only on a Unix socket in that folder, with password authentication (SCRAM)
// for its one role "kxr", whose password is in a pgpass file that PGPASSFILE names for the
// whole test program (libpq's own place for it). Run as the user "nobody" when the tests run as
// root (PostgreSQL refuses root). The server is a child of the test program that ends with it
// (SIGQUIT when the program goes, however it goes); the folder goes with the object.
class PgServer {
public:
    // `durable`: the server syncs its writes as a production server does (for a benchmark);
    // a test's server does not (fsync=off), which only a crash of the machine would show.
    explicit PgServer(bool durable = false);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // The program's one server, made and started at its first use, ended when the program ends.
    static PgServer& Shared();

    void Start();
    // A fast shutdown: connections are cut, as when the server goes away.
    void Stop();
    bool Running() const { return pid_ > 0; }

    // A new empty database; its URI (no password in it).
    std::string NewDatabase();
    std::string Uri(const std::string& database) const;
    // Runs one statement as "kxr" in `database`; throws std::runtime_error with the server's
    // message when it fails. The first column of the first row, or "".
    std::string Exec(const std::string& database, const std::string& sql) const;

    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::string passFile_;
    bool durable_;
    pid_t pid_ = -1;
    int databases_ = 0;
};
