/*
 * Turns each operation on a line into one text command for the peer and decodes the reply where
 * there is one to use. Every command goes through Command, which adds the line's number, so
 * several ends can share one peer link. Payload bytes travel as hex in both directions.
 */
#include "LineEnd.h"

#include "Hex.h"
#include "LineSetup.h"

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kxr::linetest {

std::string LineEnd::Command(const std::string& verb, const std::string& rest) {
    return peer_.Command(verb + " " + std::to_string(line_) + (rest.empty() ? "" : " " + rest));
}

int LineEnd::Com() const {
    return LineSetup::Com(line_);
}

void LineEnd::Plug() {
    Command("OPEN");
}

void LineEnd::HangUp() {
    Command("HANGUP");
}

void LineEnd::Write(const std::string& bytes) {
    Command("WRITE", ToHex(bytes));
}

void LineEnd::Flood(std::size_t count, std::uint32_t seed) {
    Command("FLOOD", std::to_string(count) + " " + std::to_string(seed));
}

void LineEnd::Echo(bool on) {
    Command("ECHO", on ? "1" : "0");
}

std::string LineEnd::Read(std::size_t min, unsigned ms) {
    const auto bytes = FromHex(Command("READ", std::to_string(min) + " " + std::to_string(ms)));
    if (!bytes)
        throw std::runtime_error("line peer: READ: bad hex in the reply");
    return *bytes;
}

bool LineEnd::WaitHeld(std::size_t count, unsigned ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Asked before the deadline is checked, so even a zero wait gets one answer.
        const std::size_t unread = std::stoul(Command("UNREAD"));
        if (LineSetup::PortHolds(unread, count))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::map<std::string, std::string> LineEnd::Settings() {
    std::map<std::string, std::string> settings;
    std::istringstream pairs(Command("SETTINGS"));
    for (std::string pair; pairs >> pair;) {
        const auto equals = pair.find('=');
        // "csize=8" is stored as csize -> 8; a word without '=' becomes a key with an empty value.
        settings[pair.substr(0, equals)] =
            equals == std::string::npos ? "" : pair.substr(equals + 1);
    }
    return settings;
}

} // namespace kxr::linetest
