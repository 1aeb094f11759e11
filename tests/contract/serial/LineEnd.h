#pragma once

#include "PeerLink.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace kxr::linetest {

// The keyboard's end of one serial line: what a test does as the device on the other side of
// the port. The same on every system, over the line peer (LineSetup says where it is).
class LineEnd {
public:
    LineEnd(PeerLink& peer, int line) : peer_(peer), line_(line) {}

    // The COM number whose port is this line.
    int Com() const;
    // A fresh line, as a device that is plugged in; the one before, if any, hangs up.
    void Plug();
    // The device goes away: the port's side of the line sees the other end close.
    void HangUp();

    // Returns once every byte is in the line.
    void Write(const std::string& bytes);
    // Queues `count` bytes of FloodPattern(seed) and returns at once.
    void Flood(std::size_t count, std::uint32_t seed);
    // Every byte read from the line goes straight back (or no longer does).
    void Echo(bool on);
    // What the program sent: at least `min` bytes, or what came within `ms`.
    std::string Read(std::size_t min, unsigned ms);
    // Waits, handling no message, until the port can take the `count` bytes written last
    // without any message handled (LineSetup::PortHolds); false after `ms`.
    bool WaitHeld(std::size_t count, unsigned ms = 5000);
    // The line settings as the program left them: "ispeed" -> "115200", "csize" -> "8"...
    std::map<std::string, std::string> Settings();

private:
    std::string Command(const std::string& verb, const std::string& rest = "");

    PeerLink& peer_;
    int line_;
};

} // namespace kxr::linetest
