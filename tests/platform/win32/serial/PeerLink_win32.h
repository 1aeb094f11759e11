#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxr::linetest {

// The Windows end of the line peer's control connection (protocol in tests/peer/PeerServer.h): what
// a test calls to play the keyboard. Every call waits for the peer's reply; an ERR reply or a
// broken connection throws std::runtime_error, which fails the test that made the call.
class PeerLink {
public:
    // Connects to the peer on 127.0.0.1:`port`.
    explicit PeerLink(int port);
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    // A fresh pseudo-terminal behind line `line`; returns the slave's path.
    std::string Open(int line);
    void HangUp(int line);
    // Returns once every byte is in the pseudo-terminal.
    void Write(int line, const std::string& bytes);
    // Queues a FloodPattern stream and returns at once.
    void Flood(int line, std::size_t count, std::uint32_t seed);
    // What the program sent: at least `min` bytes, or what came within `ms`.
    std::string Read(int line, std::size_t min, unsigned ms);
    void Echo(int line, bool on);
    // "received=.. sent=.. pending=.." as the peer counts them.
    std::string Stats(int line);
    // The slave's line settings, "name=value" pairs.
    std::string Settings(int line);

    // One command line, one reply line (without "OK ").
    std::string Command(const std::string& line);

private:
    // A SOCKET, kept as its integer so that this header needs no winsock2.h (which must
    // come before windows.h wherever it is included).
    std::uintptr_t socket_;
    std::string in_;
};

} // namespace kxr::linetest
