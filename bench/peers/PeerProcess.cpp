/*
 * Starts a program with fork and exec, then measures it from outside by reading /proc afresh on
 * each query, so the measured program needs no cooperation. Processor time and peak memory are
 * gathered over the whole process tree below the started pid, which is rebuilt from parent ids for
 * each query. The waiting methods poll until a deadline and give up early once the program has
 * ended. Running is also what reaps the child, and it shares the reaped flag with Stop, so the pid
 * is waited for successfully only once.
 */
#include "PeerProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fields of /proc/<pid>/stat after the command name (which may hold blanks): the state is
// the first, the parent the second, utime and stime the 12th and 13th.
std::vector<std::string> StatFields(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::vector<std::string> fields;
    // The last parenthesis ends the name, since the name itself may contain one: "7 (a) b) S 1"
    // yields "S", "1". A process that has already gone gives an empty text and so no fields.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(stat.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

long ProcessTicks(pid_t pid) {
    const std::vector<std::string> f = StatFields(pid);
    // Indexes 11 and 12 are the 12th and 13th fields; a process that vanished meanwhile counts as
    // 0.
    return f.size() > 12 ? std::atol(f[11].c_str()) + std::atol(f[12].c_str()) : 0;
}

std::vector<pid_t> AllPids() {
    std::vector<pid_t> pids;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            // Names that are not numbers, such as "self" or "..", become 0 and are dropped.
            const pid_t pid = std::atoi(entry->d_name);
            if (pid > 0)
                pids.push_back(pid);
        }
        closedir(proc);
    }
    return pids;
}

// Whether a process runs with `entry` (NAME=value) in its environment.
bool HasEnvironment(pid_t pid, const std::string& entry) {
    const std::string environ = ReadFile("/proc/" + std::to_string(pid) + "/environ");
    // Entries end in a zero byte, and the whole entry must match, so a longer value with the same
    // beginning does not count.
    std::istringstream entries(environ);
    for (std::string e; std::getline(entries, e, '\0');)
        if (e == entry)
            return true;
    return false;
}

std::string CommandName(pid_t pid) {
    std::string name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// Runs a command and gives its standard output.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, pipe))
            out += buf;
        ::pclose(pipe);
    }
    return out;
}

void Pause(int ms) {
    ::poll(nullptr, 0, ms);
}

} // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         const std::string& extraProcess, const std::string& serverMark)
    : extraProcess_(extraProcess), serverMark_(serverMark) {
    pid_ = ::fork();
    if (pid_ == 0) {
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        // The programs' own chatter would mix with the tables.
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp needs a null at the end; the pointers borrow the strings of argv, which outlive
        // the call.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // Reached only when exec failed. _exit skips the exit handlers and stream buffers copied
        // from the benchmark, whose pending output would otherwise be written twice.
        _exit(127);
    }
}

PeerProcess::~PeerProcess() {
    Stop();
}

bool PeerProcess::Running() const {
    // After reaping, the system may give the pid to another process, so it is not asked about
    // again.
    if (reaped_)
        return false;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        reaped_ = true;
        return false;
    }
    return true;
}

std::vector<pid_t> PeerProcess::Processes() const {
    std::vector<pid_t> family = {pid_};
    std::map<pid_t, pid_t> parent;
    for (pid_t p : AllPids()) {
        const std::vector<std::string> f = StatFields(p);
        if (f.size() > 1)
            parent[p] = std::atoi(f[1].c_str());
    }
    // The list grows while it is walked, hence the index instead of an iterator. With 101 under
    // 100 and 102 under 101, it goes from 100 to 100, 101 and then 100, 101, 102.
    for (std::size_t i = 0; i < family.size(); ++i)
        for (const auto& [child, of] : parent)
            if (of == family[i])
                family.push_back(child);
    return family;
}

PeerProcess::Ticks PeerProcess::CpuTicks() const {
    Ticks t;
    for (pid_t p : Processes())
        t.program += ProcessTicks(p);
    if (!extraProcess_.empty())
        for (pid_t p : AllPids())
            if (CommandName(p).rfind(extraProcess_, 0) == 0 && HasEnvironment(p, serverMark_)) {
                t.server = ProcessTicks(p);
                break;
            }
    return t;
}

long PeerProcess::TicksPerSecond() {
    return ::sysconf(_SC_CLK_TCK);
}

long PeerProcess::PeakKb() const {
    long peak = -1;
    for (pid_t p : Processes()) {
        std::istringstream status(ReadFile("/proc/" + std::to_string(p) + "/status"));
        // The number starts after the six characters of the label; the result stays -1 when no
        // process shows one.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                peak = std::max(peak, std::atol(line.c_str() + 6));
    }
    return peak;
}

std::string PeerProcess::WaitWindow(const std::string& namePattern, int limitMs) const {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Clock::now() < end && Running()) {
        const std::string ids =
            Output("xdotool search --onlyvisible --name '" + namePattern + "' 2>/dev/null");
        // Several windows may match, one id per line; the first is taken.
        if (!ids.empty())
            return ids.substr(0, ids.find('\n'));
        Pause(50);
    }
    return "";
}

bool PeerProcess::WaitQuiet(int windowMs, int limitMs) const {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    long before = CpuTicks().Total();
    while (Clock::now() < end && Running()) {
        Pause(windowMs);
        const long now = CpuTicks().Total();
        // Each window is compared with the one before, not with the start: totals of 100, 140, 141
        // are quiet at the second window.
        if (now - before <= 1)
            return true;
        before = now;
    }
    return false;
}

void PeerProcess::Stop() {
    // Makes a second call harmless, as when the destructor follows an explicit Stop.
    if (pid_ <= 0 || !Running())
        return;
    ::kill(pid_, SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end && Running())
        Pause(20);
    if (Running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        // The blocking wait has collected the child, so Running must not wait for it again.
        reaped_ = true;
    }
}
