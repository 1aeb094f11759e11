/*
 * Runs a private PostgreSQL server as a child process: initdb fills a cluster in a scratch folder,
 * postgres serves it on a socket in the same folder, and libpq finds the password in a pgpass
 * file. Spawn launches both programs. pid_ tells whether a server runs: Start sets it, Stop and a
 * failed start put it back to -1, so either can be called twice. Exec connects anew for each
 * statement and so holds nothing across a restart.
 */
#include "PgServer.h"

#include <libpq-fe.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef KXR_PG_BIN_DIR
#error "KXR_PG_BIN_DIR names the folder of PostgreSQL's initdb and postgres"
#endif

namespace {

// Written as it stands into the pgpass line, where a colon or a backslash would need escaping.
constexpr const char* Password = "kxr-test-password";

// The user the server runs as: ourselves, or "nobody" when we are root.
struct ServerUser {
    // The ids count only when this is set; the zeros they start with would mean root.
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

ServerUser TheServerUser() {
    ServerUser user;
    if (::geteuid() != 0)
        return user;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        throw std::runtime_error("running as root, and there is no user nobody to run PostgreSQL");
    user.change = true;
    user.uid = nobody->pw_uid;
    user.gid = nobody->pw_gid;
    return user;
}

// Starts `args` as the server's user with its output in `log`; in the child, the parent's
// death sends `deathSignal` (0: none).
pid_t Spawn(const std::vector<std::string>& args, const std::string& log, int deathSignal) {
    // Looked up before the fork, so that a missing user throws in the parent and not in the child.
    const ServerUser user = TheServerUser();
    // The child compares this with getppid() after prctl: a parent that died before the request
    // took effect would never cause the signal, so the child then leaves by itself.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // Appending keeps what the server said before a restart. This descriptor closes at execv,
        // while the copies made by dup2 stay open.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0)
            ::dup2(in, 0);
        // Groups, then gid, then uid: once setuid has given up root, the other two would be
        // refused.
        if (user.change && (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 ||
                            ::setuid(user.uid) != 0))
            ::_exit(126);
        // After the change of user, which clears it.
        if (deathSignal && (::prctl(PR_SET_PDEATHSIG, deathSignal) != 0 || ::getppid() != parent))
            ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Gives the raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS. A wait interrupted
// by a signal starts again.
int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A file that cannot be opened reads as empty, so an error message built from it still goes out.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

PgServer::PgServer(bool durable) : durable_(durable) {
    char pattern[] = "/tmp/kxr-pg-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const ServerUser user = TheServerUser();
    // mkdtemp makes the folder with mode 0700 and us as its owner, so nobody could not write there
    // without this.
    if (user.change && ::chown(folder_.c_str(), user.uid, user.gid) != 0)
        throw std::runtime_error("cannot give " + folder_ + " to nobody");
    const std::string pwFile = folder_ + "/password";
    {
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before initdb reads it. Others may read it because initdb may run as nobody.
        std::ofstream(pwFile) << Password << "\n";
        ::chmod(pwFile.c_str(), 0644);
    }
    // Ours, for libpq: it must not be readable by others.
    passFile_ = folder_ + "/pgpass";
    {
        // The stars stand for any host, port and database, so the line also serves databases made
        // later.
        std::ofstream(passFile_) << "*:*:*:kxr:" << Password << "\n";
        ::chmod(passFile_.c_str(), 0600);
    }
    ::setenv("PGPASSFILE", passFile_.c_str(), 1);
    // No sync: a test cluster has nothing to keep across a crash of the machine.
    const int status = WaitFor(Spawn({KXR_PG_BIN_DIR "/initdb", "--no-sync", "-U", "kxr",
                                      "--auth=scram-sha-256", "--pwfile=" + pwFile, "-E", "UTF8",
                                      "--locale=C.UTF-8", "-D", folder_ + "/data"},
                                     folder_ + "/initdb.log", 0));
    ::unlink(pwFile.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("initdb failed: " + ReadFile(folder_ + "/initdb.log"));
    Start();
}

PgServer::~PgServer() {
    // The server has to end before its folder goes. No exception may leave a destructor, which is
    // also why remove_all gets an error code.
    try {
        Stop();
    } catch (...) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

PgServer& PgServer::Shared() {
    // Made once even when threads race to it; if the constructor throws, the next call tries
    // again.
    static PgServer server;
    return server;
}

void PgServer::Start() {
    if (pid_ > 0)
        return;
    // SIGQUIT, the immediate shutdown, when the test program ends without stopping it.
    pid_ = Spawn({KXR_PG_BIN_DIR "/postgres", "-D", folder_ + "/data", "-k", folder_, "-c",
                  "listen_addresses=", "-c", durable_ ? "fsync=on" : "fsync=off", "-c",
                  "max_connections=40"},
                 folder_ + "/server.log", SIGQUIT);
    // A host that begins with a slash is, to libpq, the folder of a Unix socket.
    const std::string conninfo = "host=" + folder_ + " dbname=postgres user=kxr connect_timeout=2";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (PQping(conninfo.c_str()) != PQPING_OK) {
        int status = 0;
        // Without this look, a server that failed at once would be waited for the full 60 s. The
        // child is reaped here, so its pid must not be signalled again.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("postgres ended at its start: " + ReadFile(folder_ + "/server.log"));
        }
        if (std::chrono::steady_clock::now() > limit) {
            Stop();
            throw std::runtime_error("postgres did not take connections within 60 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PgServer::Stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGINT);
    // Returns only when the process is gone, so Start can follow at once on the same data folder.
    WaitFor(pid_);
    pid_ = -1;
}

std::string PgServer::Uri(const std::string& database) const {
    std::string host;
    // A plain slash would end the host part of the URI: /tmp/kxr-pg-ab12cd becomes
    // %2Ftmp%2Fkxr-pg-ab12cd, which libpq decodes again.
    for (const char c : folder_)
        host += c == '/' ? std::string("%2F") : std::string(1, c);
    return "postgresql://kxr@" + host + "/" + database;
}

std::string PgServer::NewDatabase() {
    // The bare name is returned, for Uri or Exec to use. The copy is made from template0 because
    // PostgreSQL refuses other locale settings than template1's when it copies that one.
    const std::string name = "kxr_test_" + std::to_string(++databases_);
    // Ordered by language (ICU), as servers set up for people are: the store must not depend
    // on the database's collation.
    Exec("postgres", "CREATE DATABASE " + name +
                         " TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'en-US'");
    return name;
}

std::string PgServer::Exec(const std::string& database, const std::string& sql) const {
    const std::string uri = Uri(database);
    // PQfinish is due even for a connection that failed. The result is declared later and so is
    // cleared first.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(conn.get()));
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(result.get()));
    // An SQL NULL also comes back as an empty string, just like a statement without rows.
    if (status == PGRES_TUPLES_OK && PQntuples(result.get()) > 0 && PQnfields(result.get()) > 0)
        return PQgetvalue(result.get(), 0, 0);
    return "";
}
