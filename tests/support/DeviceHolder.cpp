/*
 * Starts a child process with the device as its standard input and returns from the constructor
 * only when /proc shows it in place, so a test can look for the holder at once. The destructor
 * kills the child and reaps it.
 */
#include "DeviceHolder.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

DeviceHolder::DeviceHolder(const std::string& device, const std::string& program, int alsoHeld) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child does these actions in order before its exec. O_NOCTTY keeps a terminal from
    // becoming its controlling terminal.
    posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDWR | O_NOCTTY, 0);
    if (alsoHeld >= 0)
        posix_spawn_file_actions_adddup2(&actions, alsoHeld, 1);
    std::string name = program;
    char forever[] = "600";
    char* argv[] = {name.data(), forever, nullptr};
    const int failed = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start a process to hold " + device);
    // Ready once the child's standard input is the device and it runs the program (until its
    // exec it is a copy of this one, under this one's name).
    struct stat want {};
    ::stat(device.c_str(), &want);
    const std::string proc = "/proc/" + std::to_string(pid_);
    // Arguments in cmdline end with a NUL, so including it stops "sleep" from matching a longer
    // name.
    const std::string started = name + '\0';
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        struct stat got {};
        std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
        std::string command(started.size(), '\0');
        cmdline.read(command.data(), static_cast<std::streamsize>(command.size()));
        if (::stat((proc + "/fd/0").c_str(), &got) == 0 && got.st_rdev == want.st_rdev &&
            got.st_ino == want.st_ino && command == started)
            return;
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("the holder of " + device + " did not open it");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The check matters because kill with -1 would signal every process it may reach. Waiting leaves
// no zombie, and the child's descriptors are closed by then.
DeviceHolder::~DeviceHolder() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}
