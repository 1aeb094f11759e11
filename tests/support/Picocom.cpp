/*
 * Starts picocom on the slave side of a pseudo-terminal and collects what it writes from the
 * master side. Both waiting methods append to screen_, which is never cleared. WaitForExit records
 * the end of the process in ended_ and exitCode_, so that later calls answer from there instead of
 * waiting for a child already reaped.
 */
#include "Picocom.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

Picocom::Picocom(const std::string& device, unsigned baud) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the slave by its path, since a session leader without a terminal gets its
    // controlling one by opening it.
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, terminal_.SlavePath().c_str(), O_RDWR, 0);
    // A session of its own: its terminal is its controlling one, as in a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string program = Program, speed = std::to_string(baud), path = device;
    char speedOption[] = "-b";
    char* argv[] = {program.data(), speedOption, speed.data(), path.data(), nullptr};
    // The error number is the return value; 0 means that the process was started.
    const int failed = posix_spawn(&pid_, Program, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed)
        throw std::runtime_error(std::string("cannot start ") + Program);
}

Picocom::~Picocom() {
    // A limit of zero still looks once. A picocom that has ended is reaped by then, and its pid
    // must not be signalled.
    if (WaitForExit(std::chrono::milliseconds(0)) != -1)
        return;
    ::kill(pid_, SIGTERM);
    if (WaitForExit(std::chrono::milliseconds(2000)) == -1) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

bool Picocom::WaitFor(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The whole screen is searched, so text shown before the call counts at once.
    while (screen_.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        terminal_.WaitRead(screen_, std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
}

int Picocom::WaitForExit(std::chrono::milliseconds limit) {
    if (ended_)
        return exitCode_;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            // Death by a signal is told as a shell does it: SIGTERM, 15, gives 143.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // What it said last.
            terminal_.WaitRead(screen_, std::chrono::milliseconds(0));
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        // Its last words also tell that it is ending.
        terminal_.WaitRead(screen_, std::chrono::milliseconds(10));
    }
}
