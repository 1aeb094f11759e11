#pragma once

#include "Pty.h"

#include <chrono>
#include <string>
#include <sys/types.h>

// picocom, the terminal program from Debian, started on `device` at `baud` bit/s, with a
// pseudo-terminal of its own as its terminal (it runs only on one). picocom locks the device it
// opens with flock and refuses one that another program has locked. It ends with this object
// (SIGTERM, then SIGKILL), however the test went.
class Picocom {
public:
    static constexpr const char* Program = "/usr/bin/picocom";

    explicit Picocom(const std::string& device, unsigned baud = 115200);
    ~Picocom();
    Picocom(const Picocom&) = delete;
    Picocom& operator=(const Picocom&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits until `text` shows on its terminal; false after `limit`.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit);
    // Waits until picocom has the line and serves it ("Terminal ready").
    bool WaitReady(std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        return WaitFor("Terminal ready", limit);
    }
    // Waits until it ended: its exit status, or -1 when it still runs after `limit`.
    int WaitForExit(std::chrono::milliseconds limit);
    // What it wrote to its terminal so far.
    const std::string& Screen() const { return screen_; }

private:
    Pty terminal_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
    std::string screen_;
};
