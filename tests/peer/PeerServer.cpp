/*
 * Serves a text protocol on a loopback socket and turns its commands into work on
 * pseudo-terminals, all on the one thread that calls Run. Each pass of Run sleeps in poll, takes
 * in connections and client bytes, moves line data in ServiceLines, then alternates CheckWaiting
 * and HandleCommand until neither has work. Client bytes gather in in_, HandleCommand cuts them
 * into lines, Handle acts on them and Reply sends through out_. READ and WRITE answer late: Handle
 * fills waiting_, FinishWaiting replies, and no other command is handled in between. Listen must
 * have succeeded before Run, which polls the socket it made.
 */
#include "PeerServer.h"

#include "FloodPattern.h"
#include "Hex.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kxr::linetest {

namespace {

// Bounds a WRITE whose program stops reading; FinishWaiting then reports how many bytes are left.
constexpr auto WriteBound = std::chrono::seconds(10);
// Counted in raw bytes: as hex, the longest READ reply is twice this, plus "OK ".
constexpr std::size_t ReadReplyLimit = 4 * 1024 * 1024;

// The loop depends on this: ReadClient reads until EAGAIN, and Accept must not hang if the
// connection vanished after poll reported it. The old flags are read first so that adding one
// keeps the others.
void SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Runs of blanks count as one separator, so no word is ever empty, and a blank line gives an empty
// list. "WRITE 1 " is two words, so an empty payload fails the argument count.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The digit check comes first because stoull alone would take a sign or trailing text ("12x" as
// 12). A number too large for the type throws std::out_of_range, which HandleCommand turns into an
// ERR reply. On false, value is left as it was.
bool ToNumber(const std::string& word, unsigned long long& value) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(word);
    return true;
}

} // namespace

PeerServer::PeerServer(std::string linkDir, bool log) : linkDir_(std::move(linkDir)), log_(log) {}

PeerServer::~PeerServer() {
    // Hangs up every line before the sockets go. The symbolic links stay behind; only HANGUP
    // removes one.
    lines_.clear();
    if (client_ >= 0)
        close(client_);
    if (listen_ >= 0)
        close(listen_);
}

// If a step after socket() throws, the descriptor stays in listen_ and the destructor closes it.
int PeerServer::Listen() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listen_ < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one; getsockname below reads back which it was.
    address.sin_port = 0;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_, 4) != 0)
        throw std::runtime_error(std::string("bind/listen: ") + std::strerror(errno));
    socklen_t length = sizeof address;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
    SetNonBlocking(listen_);
    return ntohs(address.sin_port);
}

void PeerServer::Run() {
    // After QUIT the loop goes on while out_ still holds part of a reply, so that the final OK is
    // not cut short.
    while (!quit_ || !out_.empty()) {
        std::vector<pollfd> fds;
        fds.push_back({listen_, POLLIN, 0});
        // Remembers which descriptor was polled, because Accept or ReadClient may change client_
        // before the pass is over.
        const int client = client_;
        if (client >= 0)
            fds.push_back({client, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0});
        // Line numbers in the order of their pollfds, to map results back after poll.
        std::vector<int> order;
        for (const auto& [number, line] : lines_) {
            // A line with no events asked for is still polled, since poll reports errors and
            // hang-ups regardless. POLLIN is left out when nobody wants the bytes; otherwise
            // unread data would wake poll again and again.
            short events = 0;
            const bool reading = waiting_.kind == Waiting::Kind::Read && waiting_.line == number;
            if (line->echo || reading)
                events |= POLLIN;
            if (line->Pending() > 0)
                events |= POLLOUT;
            fds.push_back({line->Master(), events, 0});
            order.push_back(number);
        }
        // With nothing waiting there is no deadline, so poll sleeps until a descriptor has news.
        int timeout = -1;
        if (waiting_.kind != Waiting::Kind::None) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                waiting_.deadline - Clock::now());
            // The cast to milliseconds cuts off the fraction, so one is added: with 2.7 ms left
            // poll gets 3. Without it the last fraction would give a timeout of 0 and the loop
            // would spin until the deadline.
            timeout = left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
        }
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        // The listener is fds[0] and the client, if there was one, fds[1]; the lines therefore
        // start at 2 with a client and at 1 without.
        std::size_t index = 1;
        const short clientEvents = client >= 0 ? fds[index++].revents : 0;
        if (fds[0].revents & POLLIN)
            Accept();
        // Skips results that belong to a connection Accept has just replaced. The comparison is
        // reliable because the old socket is still open when accept() returns, so the new one has
        // a different number.
        if (client >= 0 && client == client_) {
            const short revents = clientEvents;
            if (revents & POLLOUT) {
                // MSG_NOSIGNAL makes a vanished client an error return instead of a SIGPIPE. A
                // failed send leaves out_ alone; ReadClient deals with the lost connection.
                const ssize_t n = send(client_, out_.data(), out_.size(), MSG_NOSIGNAL);
                if (n > 0)
                    out_.erase(0, static_cast<std::size_t>(n));
            }
            if (revents & (POLLIN | POLLHUP | POLLERR))
                ReadClient();
        }
        std::vector<int> readable, writable;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const short revents = fds[index + i].revents;
            if (revents & (POLLIN | POLLERR | POLLHUP))
                readable.push_back(order[i]);
            if (revents & POLLOUT)
                writable.push_back(order[i]);
        }
        ServiceLines(readable, writable);
        // A command may be done the moment it is given (the bytes fitted, they were already
        // there), and the next one may be too: settle all of it before sleeping again.
        while (CheckWaiting() || HandleCommand()) {
        }
        if (quit_ && client_ < 0)
            break;
    }
}

// With echo on, the bytes go back to the line and not to a waiting READ; otherwise they add to
// what that READ has collected. Bytes Drain got before an error are still used.
void PeerServer::ServiceLines(const std::vector<int>& readable, const std::vector<int>& writable) {
    for (const int number : readable) {
        const auto it = lines_.find(number);
        if (it == lines_.end())
            continue;
        PtyLine& line = *it->second;
        const bool reading = waiting_.kind == Waiting::Kind::Read && waiting_.line == number;
        if (!line.echo && !reading)
            continue; // what nobody asked for stays in the kernel
        std::string got;
        if (!line.Drain(got))
            std::fprintf(stderr, "kxr-line-peer: line %d: read: %s\n", number,
                         std::strerror(errno));
        if (line.echo)
            line.Queue(got);
        else
            waiting_.collected += got;
        // Tries the echo now; what does not fit makes Run ask for POLLOUT on the next pass.
        if (line.Pending() > 0)
            line.FlushSome();
    }
    for (const int number : writable) {
        const auto it = lines_.find(number);
        if (it != lines_.end() && !it->second->FlushSome())
            std::fprintf(stderr, "kxr-line-peer: line %d: write: %s\n", number,
                         std::strerror(errno));
    }
}

void PeerServer::Accept() {
    const int fd = accept(listen_, nullptr, nullptr);
    if (fd < 0)
        return;
    if (client_ >= 0)
        close(client_);
    client_ = fd;
    SetNonBlocking(client_);
    const int on = 1;
    setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A new client starts clean: half a command, unsent replies and a waiting command of the
    // previous one would otherwise mix into its replies. The open lines are kept.
    in_.clear();
    out_.clear();
    waiting_ = Waiting{};
}

// Reads until the socket is empty, since one wake-up may bring several commands or part of one. A
// return of 0 (orderly close) and any error but EAGAIN or EINTR end the connection.
void PeerServer::ReadClient() {
    char buffer[65536];
    for (;;) {
        const ssize_t n = recv(client_, buffer, sizeof buffer, 0);
        if (n > 0) {
            in_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // The test program ended (or dropped the connection): wait for the next one.
        close(client_);
        client_ = -1;
        in_.clear();
        out_.clear();
        waiting_ = Waiting{};
        return;
    }
}

// READ is done once enough bytes are collected (at once with min 0), WRITE once the line's queue
// is empty. That queue is shared, so a WRITE after a FLOOD also waits for the flood's bytes.
bool PeerServer::CheckWaiting() {
    if (waiting_.kind == Waiting::Kind::None)
        return false;
    const auto it = lines_.find(waiting_.line);
    // A line that is gone ends the wait at once and is not counted as a time-out.
    bool done = it == lines_.end();
    if (!done && waiting_.kind == Waiting::Kind::Read)
        done = waiting_.collected.size() >= waiting_.min;
    if (!done && waiting_.kind == Waiting::Kind::Write)
        done = it->second->Pending() == 0;
    if (!done && Clock::now() < waiting_.deadline)
        return false;
    FinishWaiting(!done);
    return true;
}

// A line without its newline stays in in_ until the rest arrives. Blank lines return true without
// a reply, so that Run goes on to the next one.
bool PeerServer::HandleCommand() {
    if (client_ < 0 || waiting_.kind != Waiting::Kind::None || quit_)
        return false;
    const std::size_t end = in_.find('\n');
    if (end == std::string::npos)
        return false;
    std::string line = in_.substr(0, end);
    in_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const auto words = Split(line);
    if (words.empty())
        return true;
    // Handle and its helpers report bad input by throwing; each such error becomes the command's
    // one reply and the peer keeps serving.
    try {
        Handle(words);
    } catch (const std::exception& e) {
        Reply(std::string("ERR ") + e.what());
    }
    return true;
}

// The pointer belongs to lines_ and is good only until that line is opened anew, hung up or
// cleared by QUIT.
PtyLine* PeerServer::Line(const std::string& word) {
    unsigned long long number = 0;
    if (!ToNumber(word, number))
        throw std::runtime_error("bad line number " + word);
    const auto it = lines_.find(static_cast<int>(number));
    if (it == lines_.end())
        throw std::runtime_error("line " + word + " is not open");
    return it->second.get();
}

void PeerServer::Handle(const std::vector<std::string>& words) {
    const std::string& command = words[0];
    // The count includes the command word, so need(3) for WRITE means two arguments.
    const auto need = [&](std::size_t count) {
        if (words.size() != count)
            throw std::runtime_error(command + " takes " + std::to_string(count - 1) +
                                     " arguments");
    };
    if (log_)
        std::fprintf(stderr, "kxr-line-peer: %s%s%s\n", command.c_str(),
                     words.size() > 1 ? " " : "", words.size() > 1 ? words[1].c_str() : "");
    if (command == "OPEN") {
        need(2);
        unsigned long long number = 0;
        if (!ToNumber(words[1], number) || number > 99)
            throw std::runtime_error("bad line number " + words[1]);
        const int n = static_cast<int>(number);
        // Hangs up the old line first. If making the new one throws, the number is left closed.
        lines_.erase(n);
        auto line = std::make_unique<PtyLine>(linkDir_ + "/line" + std::to_string(n));
        const std::string path = line->SlavePath();
        lines_[n] = std::move(line);
        Reply("OK " + path);
    } else if (command == "HANGUP") {
        need(2);
        // Called only for its check: a line that is not open throws here, and nothing is removed.
        Line(words[1]);
        lines_.erase(std::stoi(words[1]));
        // The link goes too: the number of the pseudo-terminal it led to is free for any other
        // program's next one.
        unlink((linkDir_ + "/line" + words[1]).c_str());
        Reply("OK");
    } else if (command == "WRITE") {
        need(3);
        PtyLine* line = Line(words[1]);
        // Decoded before anything is queued, so bad hex sends no part of the payload.
        const auto bytes = FromHex(words[2]);
        if (!bytes)
            throw std::runtime_error("bad hex");
        line->Queue(*bytes);
        line->FlushSome();
        // No reply here: CheckWaiting sends it through FinishWaiting, in this same pass if
        // FlushSome got everything out.
        waiting_ = Waiting{};
        waiting_.kind = Waiting::Kind::Write;
        waiting_.line = std::stoi(words[1]);
        waiting_.count = bytes->size();
        waiting_.deadline = Clock::now() + WriteBound;
    } else if (command == "FLOOD") {
        need(4);
        PtyLine* line = Line(words[1]);
        unsigned long long count = 0, seed = 0;
        if (!ToNumber(words[2], count) || !ToNumber(words[3], seed))
            throw std::runtime_error("bad count or seed");
        FloodPattern pattern(static_cast<std::uint32_t>(seed));
        // Only the low 32 bits of the seed count. What FlushSome cannot place now leaves through
        // ServiceLines while later commands are handled.
        line->Queue(pattern.Take(count));
        line->FlushSome();
        Reply("OK");
    } else if (command == "READ") {
        need(4);
        Line(words[1]);
        unsigned long long min = 0, ms = 0;
        if (!ToNumber(words[2], min) || !ToNumber(words[3], ms))
            throw std::runtime_error("bad min or time");
        // A fresh Waiting, so that collected holds nothing from an earlier READ.
        waiting_ = Waiting{};
        waiting_.kind = Waiting::Kind::Read;
        waiting_.line = std::stoi(words[1]);
        waiting_.min = static_cast<std::size_t>(min);
        waiting_.deadline = Clock::now() + std::chrono::milliseconds(ms);
        // What is already there counts at once (a READ with min 0 is a plain "what came?").
        Line(words[1])->Drain(waiting_.collected);
    } else if (command == "ECHO") {
        need(3);
        Line(words[1])->echo = words[2] == "1";
        Reply("OK");
    } else if (command == "STATS") {
        need(2);
        const PtyLine* line = Line(words[1]);
        Reply("OK received=" + std::to_string(line->received) + " sent=" +
              std::to_string(line->sent) + " pending=" + std::to_string(line->Pending()));
    } else if (command == "SETTINGS") {
        need(2);
        Reply("OK " + Line(words[1])->Settings());
    } else if (command == "UNREAD") {
        need(2);
        Reply("OK " + std::to_string(Line(words[1])->Unread()));
    } else if (command == "QUIT") {
        Reply("OK");
        lines_.clear();
        quit_ = true;
    } else {
        throw std::runtime_error("unknown command " + command);
    }
}

void PeerServer::FinishWaiting(bool timedOut) {
    // Taken out and reset first, which frees HandleCommand to go on with the next command.
    const Waiting done = std::move(waiting_);
    waiting_ = Waiting{};
    // A READ answers OK even when its time ran out, with whatever came; bytes beyond
    // ReadReplyLimit are cut off.
    if (done.kind == Waiting::Kind::Read) {
        std::string bytes = done.collected;
        if (bytes.size() > ReadReplyLimit)
            bytes.resize(ReadReplyLimit);
        Reply("OK " + ToHex(bytes));
    } else if (!lines_.count(done.line)) {
        Reply("ERR line hung up");
    } else if (timedOut) {
        // lines_[] would insert an empty entry for an unknown number; the check in the branch
        // above rules that out.
        Reply("ERR write timed out with " + std::to_string(lines_[done.line]->Pending()) +
              " bytes left");
    } else {
        Reply("OK " + std::to_string(done.count));
    }
}

// Appends before sending so that a reply never overtakes the rest of an earlier one. What the
// socket does not take stays in out_ for Run to send; without a client the reply is dropped.
void PeerServer::Reply(const std::string& text) {
    if (client_ < 0)
        return;
    out_ += text;
    out_ += '\n';
    const ssize_t n = send(client_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (n > 0)
        out_.erase(0, static_cast<std::size_t>(n));
}

} // namespace kxr::linetest
