/*
 * Turns one reply into the timed writes that carry it, spoiled as the fault modes ask.
 */
#include "FaultModes.h"

const std::string& FaultModes::ControlBytes() {
    // The explicit length is needed because the literal starts with a NUL.
    static const std::string bytes("\x00\x01\x07\x1b", 4);
    return bytes;
}

std::vector<ReplyWrite> PlanReply(const std::string& reply, const FaultModes& faults) {
    if (faults.silent || reply.empty())
        return {};
    std::string bytes = reply;
    if (faults.lower)
        for (char& c : bytes)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    if (faults.controlBytes) {
        std::size_t at = bytes.back() == ']' ? bytes.size() - 1 : bytes.size();
        bytes.insert(at, FaultModes::ControlBytes());
    }
    if (faults.crlf)
        bytes += "\r\n";

    if (faults.splitGap.count() > 0 && bytes.size() > 1) {
        // "[Ok]" leaves as "[O" and "k]"; with an odd count the second write is one byte longer.
        std::size_t half = bytes.size() / 2;
        return {{faults.delay, bytes.substr(0, half)}, {faults.splitGap, bytes.substr(half)}};
    }
    return {{faults.delay, bytes}};
}
