/*
 * Sends a command line to the peer and collects received bytes until a whole reply line is there,
 * which it returns or throws.
 */
#include "PeerLink.h"

#include <stdexcept>

namespace kxr::linetest {

std::string PeerLink::Command(const std::string& line) {
    socket_.SendAll(line + "\n");
    for (;;) {
        const std::size_t end = in_.find('\n');
        if (end != std::string::npos) {
            std::string reply = in_.substr(0, end);
            // Bytes after the newline stay in in_ for the next call. The reply is removed before
            // the throw below, so a refused command leaves nothing of its reply behind.
            in_.erase(0, end + 1);
            if (reply.rfind("OK", 0) == 0)
                return reply.size() > 3 ? reply.substr(3) : std::string();
            const std::string verb = line.substr(0, line.find(' '));
            throw std::runtime_error("line peer: " + verb + ": " + reply);
        }
        in_ += socket_.Receive();
    }
}

} // namespace kxr::linetest
