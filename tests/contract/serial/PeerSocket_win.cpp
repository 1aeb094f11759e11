/*
 * The same blocking loopback connection on Winsock. Each object makes its own WSAStartup call,
 * which Windows counts, and pairs it with one WSACleanup: in the destructor, or in the constructor
 * before it throws. Between the two, SendAll and Receive use the socket kept in socket_.
 */
#include "PeerSocket.h"

#include <stdexcept>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace kxr::linetest {

namespace {

// Winsock reports its errors through WSAGetLastError, not errno; the code must be read before
// another Winsock call replaces it.
std::runtime_error SocketError(const std::string& what) {
    return std::runtime_error("line peer: " + what + " failed, error " +
                              std::to_string(WSAGetLastError()));
}

} // namespace

PeerSocket::PeerSocket(int port) {
    WSADATA data;
    // WSAStartup returns its error directly, and WSAGetLastError cannot be relied on when it
    // fails, so SocketError is not used here.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error("line peer: WSAStartup failed");
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        const auto error = SocketError("socket");
        WSACleanup();
        throw error;
    }
    socket_ = static_cast<std::uintptr_t>(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The error is taken first, as the two clean-up calls may change the last error code. Both
        // are needed here because the destructor does not run after a throw.
        const auto error = SocketError("connect to port " + std::to_string(port));
        closesocket(s);
        WSACleanup();
        throw error;
    }
    // Commands are tiny and each waits for its reply: no batching delay.
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

PeerSocket::~PeerSocket() {
    closesocket(static_cast<SOCKET>(socket_));
    WSACleanup();
}

void PeerSocket::SendAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take fewer bytes than offered; the loop offers the rest again from done.
        const int n = ::send(static_cast<SOCKET>(socket_), bytes.data() + done,
                             static_cast<int>(bytes.size() - done), 0);
        if (n <= 0)
            throw SocketError("send");
        done += static_cast<std::size_t>(n);
    }
}

std::string PeerSocket::Receive() {
    char buffer[65536];
    const int n = ::recv(static_cast<SOCKET>(socket_), buffer, sizeof buffer, 0);
    // 0 is an orderly close by the peer and SOCKET_ERROR is -1, so both end in the exception.
    if (n <= 0)
        throw SocketError("recv");
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace kxr::linetest
