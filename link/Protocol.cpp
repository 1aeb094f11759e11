#include "Protocol.h"

std::string FrameCommand(const std::string& text) {
    if (text.empty())
        return {};
    std::string frame = text;
    if (frame.front() != '[')
        frame.insert(frame.begin(), '[');
    // Tested on the text as it now stands: a lone "[" is its own last character.
    if (frame.back() != ']')
        frame.push_back(']');
    return frame;
}

namespace {
// The stretch behind the opening bracket, cut short at the end of the reply.
bool WordFollowsBracket(const std::string& reply, const std::string& word) {
    return reply.compare(1, word.size(), word) == 0;
}
} // namespace

bool ReplyMatches(const std::string& reply, const std::string& word) {
    return !reply.empty() && reply.front() == '[' && reply.back() == ']' &&
           WordFollowsBracket(reply, word);
}

std::string ExtractReplyValue(const std::string& reply, const std::string& word) {
    if (!ReplyMatches(reply, word))
        return "#ERR";
    // Only the last byte is dropped: brackets inside the value stay. When the word itself
    // ends in the final "]" there is nothing between them: the value is empty.
    if (reply.size() < word.size() + 2)
        return {};
    return reply.substr(1 + word.size(), reply.size() - word.size() - 2);
}
