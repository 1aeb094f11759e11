#pragma once

#include <cstddef>
#include <string>

namespace kxr::linetest {

// Where the serial contract tests find their lines: the line peer (tests/peer) and the COM
// numbers that lead to its links. One definition per system:
// - Linux (LineSetup_linux.cpp): the tests run the peer on a thread of their own, with links in
//   a scratch folder, and map the COM numbers to them with the component's device resolver;
// - Windows (LineSetup_win.cpp): ./dev test-windows has started the peer and had Wine map the
//   COM ports to its links, and tells where (KXR_PEER_PORT, KXR_LINE_COMS, KXR_UNMAPPED_COM).
// On both, line 0 is COM7, line 1 COM14 (above 9, where Windows names change), line 2 COM9,
// whose link is never made, and COM29 leads nowhere at all.
class LineSetup {
public:
    // False when the lines cannot be had; Problem() says why.
    static bool Load();
    static const std::string& Problem() { return problem_; }

    static int PeerPort() { return peerPort_; }
    // The COM number whose device is the peer's line `line`.
    static int Com(int line) { return coms_[line]; }
    // A COM number that leads to no device at all.
    static int UnmappedCom() { return unmapped_; }
    // Line 2's link is never made: its COM port leads to a device that is not there.
    static constexpr int MissingLine = 2;
    // Puts back where the COM numbers lead, after a test set a resolver of its own.
    static void MapPorts();

    // Whether this system refuses a second open of a port that is open. Wine does not.
    static bool SecondOpenRefused();
    // Whether the component can take `written` bytes written to the line, given what the line
    // says its side has not read yet, without any message handled: on Linux they wait in the
    // line for whoever reads; on Windows the component's reader has taken them all and has told
    // the user-interface thread (a message waits for it).
    static bool PortHolds(std::size_t unreadInLine, std::size_t written);
    // Processor time this process has used, in seconds.
    static double ProcessCpuSeconds();

private:
    static inline std::string problem_;
    static inline int peerPort_ = 0;
    static inline int coms_[3] = {7, 14, 9};
    static inline int unmapped_ = 29;
};

} // namespace kxr::linetest
