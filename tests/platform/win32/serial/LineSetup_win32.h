#pragma once

#include <string>

namespace kxr::linetest {

// What ./dev test-windows set up around the test program, read from its environment: the line
// peer's control port (tests/peer) and the COM numbers that Wine maps to the peer's links.
class LineSetup {
public:
    // Reads KXR_PEER_PORT, KXR_LINE_COMS ("7 14 9": the ports of line0, line1, line2) and
    // KXR_UNMAPPED_COM. False when something is missing or wrong; Problem() says what.
    static bool Load();
    static const std::string& Problem() { return problem_; }

    static int PeerPort() { return peerPort_; }
    // The COM number whose device is the peer's line `line`.
    static int Com(int line) { return coms_[line]; }
    // A COM number that Wine does not map at all.
    static int UnmappedCom() { return unmapped_; }

    // Line 2's link is never created: its COM port leads to nothing.
    static constexpr int MissingLine = 2;

private:
    static inline std::string problem_;
    static inline int peerPort_ = 0;
    static inline int coms_[3] = {0, 0, 0};
    static inline int unmapped_ = 0;
};

} // namespace kxr::linetest
