#pragma once

#include <cstdint>
#include <string>

namespace kxr::linetest {

// The test's end of the line peer's control connection: a TCP connection to 127.0.0.1. One
// definition per system (PeerSocket_linux.cpp, PeerSocket_win.cpp). Failures throw
// std::runtime_error, which fails the test that made the call.
class PeerSocket {
public:
    explicit PeerSocket(int port);
    ~PeerSocket();
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;

    void SendAll(const std::string& bytes);
    // What came next, at least one byte; throws when the connection has ended.
    std::string Receive();

private:
    // The system's socket, kept as an integer so that no system header shows here (on Windows
    // winsock2.h must come before windows.h wherever it is included).
    std::uintptr_t socket_;
};

} // namespace kxr::linetest
