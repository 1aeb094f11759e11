#pragma once

#include "PeerSocket.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxr::linetest {

// The test's end of the line peer's control connection (protocol in tests/peer/PeerServer.h):
// one command line out, one reply line back. An ERR reply or a broken connection throws
// std::runtime_error, which fails the test that made the call.
class PeerLink {
public:
    // Connects to the peer on 127.0.0.1:`port`.
    explicit PeerLink(int port) : socket_(port) {}

    // One command line, one reply line (without "OK ").
    std::string Command(const std::string& line);

private:
    PeerSocket socket_;
    std::string in_;
};

} // namespace kxr::linetest
