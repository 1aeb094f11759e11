/*
 * Cuts a stream of bytes into lines: Take gathers them up to a line feed, End hands over an
 * unfinished rest.
 */
#include <kxr/InputLine.h>

#include <utility>

namespace kxr {

std::optional<std::string> InputLine::Take(char byte) {
    if (byte != '\n') {
        line_ += byte;
        return std::nullopt;
    }
    // One carriage return goes with the line feed: "a\r\r\n" gives "a\r".
    if (!line_.empty() && line_.back() == '\r')
        line_.pop_back();
    // An empty line comes back as an empty string, which differs from nullopt (line not finished).
    return std::exchange(line_, {});
}

std::optional<std::string> InputLine::End() {
    if (line_.empty())
        return std::nullopt;
    return std::exchange(line_, {});
}

} // namespace kxr
