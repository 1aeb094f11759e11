#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// A program under measurement, started by the benchmark on the display it was given: its
// processes' processor time and peak memory as /proc tells them, its window, and its end.
class PeerProcess {
public:
    // Starts `argv` with `environment` added to the benchmark's own. `extraProcess`, when not
    // empty, names a process that serves the program and whose time counts with it (Wine's
    // server): the first process whose command name begins with it and whose environment
    // holds `serverMark` (NAME=value; Wine's prefix tells this run's server from others').
    PeerProcess(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& environment,
                const std::string& extraProcess = "", const std::string& serverMark = "");
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running() const;

    // Processor time (user and system, every thread) in clock ticks: of the program and its
    // descendants, and of the serving process.
    struct Ticks {
        long program = 0;
        long server = 0;
        long Total() const { return program + server; }
    };
    Ticks CpuTicks() const;
    static long TicksPerSecond();
    // The program's peak resident memory (VmHWM) in kB, the largest among its processes.
    long PeakKb() const;

    // Waits until a window whose name matches `namePattern` (xdotool's regular expression) is
    // mapped, at most `limitMs`; its id, or "" when none came or the program ended.
    std::string WaitWindow(const std::string& namePattern, int limitMs) const;

    // Waits until the program's processor time rises by at most one tick over `windowMs`, at
    // most `limitMs`; false when it was still busy then or ended.
    bool WaitQuiet(int windowMs, int limitMs) const;

    // Ends the program: SIGTERM, and SIGKILL when it has not ended 5 s later; reaps it.
    void Stop();

private:
    std::vector<pid_t> Processes() const;

    pid_t pid_ = -1;
    std::string extraProcess_;
    std::string serverMark_;
    mutable int status_ = 0;
    mutable bool reaped_ = false;
};
