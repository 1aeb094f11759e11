#pragma once

// The line peer: plays the keyboard on pseudo-terminals for the serial component's contract
// tests, on both systems. Under Wine it runs as a program of its own (./dev test-windows starts
// it and maps the COM ports); on Linux the tests run it on a thread and map the COM numbers to
// its links themselves.
//
// Wine maps COM ports to fixed symbolic links once (HKLM\Software\Wine\Ports, read when the
// wine server starts); the peer re-points link N (<link dir>/lineN) at a fresh pseudo-terminal
// whenever a test asks, so no test needs a server restart. A test drives the peer over a
// loopback TCP connection (Winsock works under Wine) with one command per line and exactly one
// reply line per command, "OK ..." or "ERR <why>". Payloads travel as hex. Commands are handled
// one after another; a command that waits (READ, WRITE) holds back the next one, while the
// lines keep flowing (echo, floods).
//
//   OPEN n               fresh pseudo-terminal for line n (the old one, if any, hung up);
//                        -> OK <slave path>
//   HANGUP n             closes line n's master and the peer's slave, and removes its link: the
//                        program's port sees the other end go away -> OK
//   WRITE n <hex>        bytes for the program; replies once all are in the pseudo-terminal
//                        -> OK <count>, or ERR after 10 s
//   FLOOD n count seed   queues `count` bytes of FloodPattern(seed) and replies at once -> OK
//   READ n min ms        collects what the program sent until at least `min` bytes are there
//                        or `ms` have passed -> OK <hex> (possibly more than min, or less on
//                        time-out). Bytes are read from the pseudo-terminal only while a READ
//                        waits or echo is on: otherwise what the program sends stays in the
//                        kernel, and a long send backs up as on a line nobody reads.
//   ECHO n 0|1           echo off/on: every byte read goes straight back -> OK
//   STATS n              -> OK received=<bytes read> sent=<bytes written> pending=<queued>
//   SETTINGS n           the slave's termios as the program left it -> OK ispeed=.. csize=..
//   UNREAD n             -> OK <bytes written to the program that it has not read yet>
//   QUIT                 -> OK, and the peer ends (hanging up every line)
//
// A new connection replaces the previous one. The peer never spins: it sleeps in poll() on
// the socket, the masters it has a reason to read or write, and the deadline of a waiting
// command.

#include "PtyLine.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kxr::linetest {

class PeerServer {
public:
    // `log`: each command on standard error, for a peer that runs as a program of its own.
    explicit PeerServer(std::string linkDir, bool log = true);
    ~PeerServer();
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // Listens on 127.0.0.1 at a port the system picks and returns it. Throws
    // std::runtime_error.
    int Listen();
    // Serves until QUIT.
    void Run();

private:
    using Clock = std::chrono::steady_clock;

    struct Waiting {
        enum class Kind { None, Read, Write } kind = Kind::None;
        int line = 0;
        std::size_t min = 0;
        std::size_t count = 0;
        Clock::time_point deadline;
        std::string collected;
    };

    void Accept();
    void ReadClient();
    // Finishes the waiting command if it is done or out of time; true if it finished.
    bool CheckWaiting();
    // Handles the next command line if one is complete and nothing waits; true if it did.
    bool HandleCommand();
    void Handle(const std::vector<std::string>& words);
    void FinishWaiting(bool timedOut);
    PtyLine* Line(const std::string& word);
    void Reply(const std::string& text);
    void ServiceLines(const std::vector<int>& readable, const std::vector<int>& writable);

    std::string linkDir_;
    bool log_;
    int listen_ = -1;
    int client_ = -1;
    std::string in_;
    std::string out_;
    std::map<int, std::unique_ptr<PtyLine>> lines_;
    Waiting waiting_;
    bool quit_ = false;
};

} // namespace kxr::linetest
