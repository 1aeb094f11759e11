#pragma once

#include <chrono>
#include <string>

// A pseudo-terminal pair in raw mode. The test plays the keyboard on the master side;
// the code under test opens the slave by its path, as it would a real serial device.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    // The master side itself, for a program under test that plays the keyboard (the emulator).
    int MasterFd() const { return master_; }

    // Writes every byte to the line (blocking until the kernel took them all).
    void Write(const std::string& bytes);
    // Appends what arrives within `wait`; false when nothing came or the line is gone.
    bool WaitRead(std::string& out, std::chrono::milliseconds wait);
    // Waits until at least `count` bytes written to the line wait unread at the side under test
    // (in its driver), or `limit` passes; false then.
    bool WaitUntilWaiting(std::size_t count,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    // Waits until the side under test has read every byte written to the line, or `limit`
    // passes; false then. (A hang-up drops what the other side has not read yet.)
    bool WaitUntilTaken(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    // Reads what arrives until `quiet` passes with nothing new, or `limit` runs out.
    std::string ReadFor(std::chrono::milliseconds quiet,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // Reads until at least `count` bytes came in or `limit` runs out.
    std::string ReadAtLeast(std::size_t count,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // The line settings that the side under test has set, as the keyboard's side sees them.
    struct Settings {
        unsigned baud = 0;
        int dataBits = 0;
        bool parity = false;
        bool twoStopBits = false;
        bool hardwareFlow = false;
        bool softwareFlow = false;
        // No byte is translated, stripped, echoed or taken as a signal or a line edit.
        bool raw = false;
    };
    Settings LineSettings() const;
    // Closes the master side: to the slave this looks like the device going away.
    void CloseMaster();
    // Closes the slave descriptor this object keeps open (it keeps the pair alive until then).
    void CloseSlave();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
