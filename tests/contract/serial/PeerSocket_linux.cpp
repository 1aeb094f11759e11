/*
 * A blocking TCP connection to the loopback address, on POSIX sockets. The constructor connects or
 * throws, SendAll and Receive then move bytes over the descriptor kept in socket_, and the
 * destructor closes it. Calls that a signal interrupts are made again; other failures become
 * exceptions.
 */
#include "PeerSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kxr::linetest {

namespace {

// Reads errno, so it must be called before any other call that may change it.
std::runtime_error SocketError(const std::string& what) {
    return std::runtime_error("line peer: " + what + " failed: " + std::strerror(errno));
}

} // namespace

PeerSocket::PeerSocket(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        throw SocketError("socket");
    socket_ = static_cast<std::uintptr_t>(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The error is built before close, which may overwrite errno. The descriptor is closed by
        // hand because the destructor does not run when a constructor throws.
        const auto error = SocketError("connect to port " + std::to_string(port));
        ::close(s);
        throw error;
    }
    // Commands are tiny and each waits for its reply: no batching delay.
    const int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

PeerSocket::~PeerSocket() {
    ::close(static_cast<int>(socket_));
}

void PeerSocket::SendAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL turns
        // a write to a closed connection into an error instead of a SIGPIPE that would end the
        // test program.
        const ssize_t n = ::send(static_cast<int>(socket_), bytes.data() + done,
                                 bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw SocketError("send");
        done += static_cast<std::size_t>(n);
    }
}

std::string PeerSocket::Receive() {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(static_cast<int>(socket_), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 means that the peer has closed its end, which throws too, so a returned
        // string is never empty.
        if (n <= 0)
            throw SocketError("recv");
        return std::string(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace kxr::linetest
