#pragma once

#include <optional>
#include <string>

namespace kxr {

// A line of input as it comes, a byte at a time (ReadInputLine on every system): a line feed
// ends it, and a carriage return right before the line feed is no part of it; at the end of
// the input, a last line without its line end still counts, an empty one does not.
class InputLine {
public:
    // The line, once `byte` ended it.
    std::optional<std::string> Take(char byte);
    // The input ended: the last line, when it holds anything.
    std::optional<std::string> End();

private:
    std::string line_;
};

} // namespace kxr
