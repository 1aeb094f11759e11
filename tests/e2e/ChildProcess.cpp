/*
 * Starts a program with posix_spawn and gathers its output through pipes. No thread reads in the
 * background: the text grows only while a waiting method runs, and these all go through ReadSome.
 * Text is only ever appended, so searches and counts cover everything since the start. Running
 * reaps the process once and keeps its status for the later calls.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end.
int RemainingMs(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const Env& env, Errors errors, const std::string& input,
                           const std::string& output) {
    // With a device as standard output nothing writes to the first pipe: it reads as ended at
    // once, and output_ stays empty.
    if (!output.empty())
        errors = Errors::Apart;
    int fds[2];
    // O_CLOEXEC keeps these ends out of other children; a stray write end there would hold off the
    // end of the output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    int errFds[2] = {-1, -1};
    if (errors == Errors::Apart && ::pipe2(errFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    Env merged;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos)
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
        if (value.empty())
            merged.erase(name);
        else
            merged[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : merged)
        envText.push_back(name + "=" + value);
    // These pointers lead into envText's strings, so the vector must be complete before they are
    // taken and outlive the spawn. The same holds for argText below.
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child performs these actions in the order they are added: the pipe ends must be copied
    // onto 1 and 2 before the originals are closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY | O_NOCTTY, 0);
    if (output.empty())
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFds[1] >= 0 ? errFds[1] : fds[1], 2);
    // Nothing else of the test's: a pseudo-terminal left open in the child would look like a
    // port the child holds.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Its own process group, so that the child's children (the run script's) can be told
    // apart from the test's.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    // Group 0 stands for a new group numbered as the child's own pid.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t all;
    // Signals ignored by the test would stay ignored in the program; resetting them lets SIGTERM
    // end it unless it sets its own handler.
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    // The test's copies of the write ends have to go, or read would never report the end of the
    // output.
    if (errFds[1] >= 0)
        ::close(errFds[1]);
    // The destructor does not run when the constructor throws, so the read ends are closed by
    // hand.
    if (rc != 0) {
        ::close(fds[0]);
        if (errFds[0] >= 0)
            ::close(errFds[0]);
        throw std::runtime_error("cannot start " + program);
    }
    out_ = fds[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    err_ = errFds[0];
    if (err_ >= 0)
        ::fcntl(err_, F_SETFL, ::fcntl(err_, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    if (Running())
        Terminate();
    if (out_ >= 0)
        ::close(out_);
    if (err_ >= 0)
        ::close(err_);
}

// Waits up to waitMs, then takes at most 4096 bytes from each ready stream. True only when bytes
// arrived; a timeout and the end of a stream both give false, so callers check the descriptors to
// tell them apart.
bool ChildProcess::ReadSome(int waitMs) {
    if (out_ < 0 && err_ < 0)
        return false;
    // A closed descriptor (-1) is left out by poll.
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(p, 2, waitMs) <= 0)
        return false;
    bool read = false;
    for (auto [fd, text] : {std::pair{&out_, &output_}, std::pair{&err_, &errors_}}) {
        // POLLHUP counts as ready: once the writers are gone it can come without POLLIN, and only
        // the read that returns 0 closes the descriptor.
        if (*fd < 0 || !(p[fd == &out_ ? 0 : 1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buf[4096];
        ssize_t n = ::read(*fd, buf, sizeof buf);
        if (n == 0) { // every writer is gone
            ::close(*fd);
            *fd = -1;
        } else if (n > 0) {
            text->append(buf, static_cast<std::size_t>(n));
            read = true;
        }
    }
    return read;
}

// Text gathered by earlier calls counts too, so a match may be immediate. The whole output is
// searched each time, which also finds text split over two reads.
bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
        if (Clock::now() >= end)
            return false;
        // Checked after the search, so text in the last bytes before the end is still found.
        if (out_ < 0)
            return false;
        ReadSome(std::min(RemainingMs(end), 50));
    }
    return true;
}

bool ChildProcess::WaitForCount(const std::string& text, int count,
                                std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (Count(text) < count) {
        if (Clock::now() >= end || out_ < 0)
            return false;
        ReadSome(std::min(RemainingMs(end), 50));
    }
    return true;
}

void ChildProcess::Gather(std::chrono::milliseconds time) {
    auto end = Clock::now() + time;
    while (Clock::now() < end && (out_ >= 0 || err_ >= 0))
        ReadSome(std::min(RemainingMs(end), 50));
}

int ChildProcess::Count(const std::string& text) const {
    int n = 0;
    // Moving on by one character counts overlapping matches: "aa" occurs twice in "aaa".
    for (auto at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1))
        ++n;
    return n;
}

bool ChildProcess::Running() {
    // Once reaped, the pid may belong to another process, so it is not waited for again.
    if (ended_)
        return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        ended_ = true;
        // For example, exit code 3 stays 3, and SIGKILL (9) gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return r == 0;
}

int ChildProcess::WaitForExit(std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    // A child that fills the pipe blocks in its write and would never end if nobody read.
    while (Running() && Clock::now() < end)
        ReadSome(std::min(RemainingMs(end), 20)); // keeps the pipe drained meanwhile
    if (Running())
        return -1;
    // What the program wrote just before it ended may still wait in the pipes.
    while (ReadSome(0)) {
    }
    return status_;
}

int ChildProcess::Terminate(std::chrono::milliseconds grace) {
    if (Running()) {
        ::kill(pid_, SIGTERM);
        // SIGKILL cannot be caught; the second wait is there to reap the process and take its
        // status.
        if (WaitForExit(grace) < 0) {
            ::kill(pid_, SIGKILL);
            WaitForExit(std::chrono::milliseconds(5000));
        }
    }
    Gather(std::chrono::milliseconds(0));
    return ended_ ? status_ : -1;
}

std::vector<std::string> ChildProcess::OpenFiles() const {
    std::vector<std::string> files;
    std::string dir = "/proc/" + std::to_string(pid_) + "/fd";
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return files;
    while (dirent* e = ::readdir(d)) {
        char target[4096];
        // readlink adds no terminating zero, so the length comes from n. "." and ".." are no links
        // and fail here, as does a descriptor closed meanwhile.
        ssize_t n = ::readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n > 0)
            files.emplace_back(target, static_cast<std::size_t>(n));
    }
    ::closedir(d);
    return files;
}

// Compares the text exactly with what the kernel reports, so a path that is a symbolic link must
// be resolved first.
bool ChildProcess::HoldsOpen(const std::string& path) const {
    for (const std::string& f : OpenFiles())
        if (f == path)
            return true;
    return false;
}

std::vector<pid_t> ChildProcess::ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    DIR* d = ::opendir("/proc");
    if (!d)
        return children;
    while (dirent* e = ::readdir(d)) {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        // atoi gives 0 for names such as "self", which leaves only the process folders.
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // The process may have ended since the folder was listed.
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...; comm may hold blanks and parentheses, so go by the last ")".
        auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        // For "412 (a) b) S 77" the scan starts after the last ")" and reads state S and parent
        // 77.
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(pid);
    }
    ::closedir(d);
    return children;
}

// The kernel cuts this name to 15 characters, so a longer program name does not compare equal.
std::string ChildProcess::CommandName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}
