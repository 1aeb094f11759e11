#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// A program run in a process of its own, with extra environment variables, its output and
// errors gathered from one pipe (or from two, for a program whose standard output is read by
// other programs). The end-to-end tests drive the real binaries through it.
class ChildProcess {
public:
    using Env = std::map<std::string, std::string>; // an empty value removes the variable
    enum class Errors { WithOutput, Apart };

    // Standard input is `input` (a terminal's device, for a program that asks a person).
    // `output`, when given, is a device that standard output goes to in place of the pipe (a
    // terminal the test reads as a screen); its errors then come apart.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const Env& env = {}, Errors errors = Errors::WithOutput,
                 const std::string& input = "/dev/null", const std::string& output = {});
    // Ends the process if it still runs (SIGTERM, then SIGKILL).
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Everything read from the process so far (with its errors, unless they are apart).
    const std::string& Output() const { return output_; }
    // Its standard error read so far, when apart.
    const std::string& ErrorOutput() const { return errors_; }
    // Reads output until `text` appears in it or `limit` runs out; true when it appeared.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);
    // The same until `text` occurs `count` times (a program that says it once per unit).
    bool WaitForCount(const std::string& text, int count, std::chrono::milliseconds limit);
    // Reads what output comes within `time`, or until the process and its children have
    // closed their ends.
    void Gather(std::chrono::milliseconds time);
    // How often `text` occurs in the output read so far.
    int Count(const std::string& text) const;

    // Waits up to `limit` for the process to end; its exit code, 128 + signal when a signal
    // ended it, or -1 when it still runs.
    int WaitForExit(std::chrono::milliseconds limit);
    // SIGTERM, and SIGKILL if it has not ended within `grace`; returns as WaitForExit.
    int Terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));
    bool Running();

    // Device paths that the process holds open, read from /proc/<pid>/fd.
    std::vector<std::string> OpenFiles() const;
    bool HoldsOpen(const std::string& path) const;

    // The processes whose parent is `parent`.
    static std::vector<pid_t> ChildrenOf(pid_t parent);
    // The command name of `pid` (/proc/<pid>/comm), empty when it is gone.
    static std::string CommandName(pid_t pid);

private:
    bool ReadSome(int waitMs);

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string errors_;
    int status_ = -1;
    bool ended_ = false;
    std::string output_;
};
