/*
 * Speaks a protocol of one request line and one reply line over a blocking TCP socket on the
 * loopback address. The calls for the single verbs only format their arguments; Command sends the
 * line, waits for the reply and either returns what follows "OK " or throws. Write and Read carry
 * their bytes as hex, so that a newline or a space in the data cannot break a line.
 */
#include "PeerLink_win32.h"

#include "Hex.h"

#include <stdexcept>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace kxr::linetest {

namespace {

// Has to be called right after the failed call, before another Winsock call can change the last
// error.
std::runtime_error SocketError(const std::string& what) {
    return std::runtime_error("line peer: " + what + " failed, error " +
                              std::to_string(WSAGetLastError()));
}

} // namespace

PeerLink::PeerLink(int port) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error("line peer: WSAStartup failed");
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    socket_ = static_cast<std::uintptr_t>(s);
    if (s == INVALID_SOCKET)
        throw SocketError("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The error is built before the clean-up, which could overwrite its code. The destructor
        // does not run when the constructor throws, so the socket is closed here.
        const auto error = SocketError("connect to port " + std::to_string(port));
        closesocket(s);
        WSACleanup();
        throw error;
    }
    // Commands are tiny and each waits for its reply: no batching delay.
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

PeerLink::~PeerLink() {
    closesocket(static_cast<SOCKET>(socket_));
    WSACleanup();
}

std::string PeerLink::Command(const std::string& line) {
    const std::string request = line + "\n";
    std::size_t done = 0;
    // send may take only part of the request; done counts what has gone out.
    while (done < request.size()) {
        const int n = ::send(static_cast<SOCKET>(socket_), request.data() + done,
                             static_cast<int>(request.size() - done), 0);
        if (n <= 0)
            throw SocketError("send");
        done += static_cast<std::size_t>(n);
    }
    for (;;) {
        // The buffer is searched before the socket is read: one recv may bring part of a line, or
        // more than one. What follows the newline stays in in_ for the next command.
        const std::size_t end = in_.find('\n');
        if (end != std::string::npos) {
            std::string reply = in_.substr(0, end);
            in_.erase(0, end + 1);
            // "OK 115" gives "115". A bare "OK" has only 2 characters, and substr(3) would throw
            // on it, hence the size test.
            if (reply.rfind("OK", 0) == 0)
                return reply.size() > 3 ? reply.substr(3) : std::string();
            // Only the verb goes into the message, not the arguments, which can be a long run of
            // hex.
            const std::string verb = line.substr(0, line.find(' '));
            throw std::runtime_error("line peer: " + verb + ": " + reply);
        }
        char buffer[65536];
        const int n = ::recv(static_cast<SOCKET>(socket_), buffer, sizeof buffer, 0);
        // 0 means that the peer closed the connection: no reply can come any more, so it counts as
        // a failure too.
        if (n <= 0)
            throw SocketError("recv");
        in_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string PeerLink::Open(int line) {
    return Command("OPEN " + std::to_string(line));
}

void PeerLink::HangUp(int line) {
    Command("HANGUP " + std::to_string(line));
}

void PeerLink::Write(int line, const std::string& bytes) {
    Command("WRITE " + std::to_string(line) + " " + ToHex(bytes));
}

void PeerLink::Flood(int line, std::size_t count, std::uint32_t seed) {
    Command("FLOOD " + std::to_string(line) + " " + std::to_string(count) + " " +
            std::to_string(seed));
}

std::string PeerLink::Read(int line, std::size_t min, unsigned ms) {
    const std::string hex = Command("READ " + std::to_string(line) + " " + std::to_string(min) +
                                    " " + std::to_string(ms));
    const auto bytes = FromHex(hex);
    if (!bytes)
        throw std::runtime_error("line peer: READ: bad hex in the reply");
    return *bytes;
}

void PeerLink::Echo(int line, bool on) {
    Command("ECHO " + std::to_string(line) + (on ? " 1" : " 0"));
}

std::string PeerLink::Stats(int line) {
    return Command("STATS " + std::to_string(line));
}

std::string PeerLink::Settings(int line) {
    return Command("SETTINGS " + std::to_string(line));
}

} // namespace kxr::linetest
