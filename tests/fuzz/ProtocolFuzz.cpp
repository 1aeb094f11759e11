// The protocol's text rules (link/Protocol.h) on arbitrary bytes: a typed text, a query word
// and a received reply.
//   - Framing: an empty text gives nothing; any other is the text with at most a "[" put in
//     front and a "]" put behind, begins with "[" and ends with "]", and framing it again
//     changes nothing.
//   - The reply test: a reply matches a word exactly when it begins with "[", ends with "]"
//     and the word stands right behind the "[" (a reference written here).
//   - The reply test and the extraction agree: a reply that does not match gives "#ERR"; one
//     that does gives a value which, put back between "[" + word and "]", matches and is found
//     again, and which is the whole rest of the reply when the reply is long enough to hold it.
//   - Any value put between "[" + word and "]" is found again.
#include "FuzzTarget.h"
#include "Property.h"
#include "Protocol.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

bool ReferenceMatches(const std::string& reply, const std::string& word) {
    return reply.size() >= 2 && reply.front() == '[' && reply.back() == ']' &&
           std::string_view(reply).substr(1).starts_with(word);
}

void CheckFrame(const std::string& text) {
    const std::string frame = FrameCommand(text);
    const auto shown = [&] {
        return "'" + Printable(text) + "' framed as '" + Printable(frame) + "'";
    };
    if (text.empty()) {
        Require(frame.empty(), [&] { return "an empty text gives an empty frame: " + shown(); });
        return;
    }
    Require(frame.size() >= 2 && frame.front() == '[' && frame.back() == ']',
            [&] { return "a frame begins with [ and ends with ]: " + shown(); });
    Require(
        frame == text || frame == "[" + text || frame == text + "]" || frame == "[" + text + "]",
        [&] { return "a frame is the text with at most a bracket on either side: " + shown(); });
    Require(FrameCommand(frame) == frame,
            [&] { return "framing a frame changes nothing: " + shown(); });
}

void CheckReply(const std::string& reply, const std::string& word) {
    const auto shown = [&] {
        return "reply '" + Printable(reply) + "', word '" + Printable(word) + "'";
    };
    const bool matches = ReplyMatches(reply, word);
    Require(matches == ReferenceMatches(reply, word),
            [&] { return "the reply test follows its rule: " + shown(); });
    const std::string value = ExtractReplyValue(reply, word);
    if (!matches) {
        Require(value == "#ERR",
                [&] { return "a reply that does not match gives #ERR: " + shown(); });
        return;
    }
    const std::string rebuilt = "[" + word + value + "]";
    Require(ReplyMatches(rebuilt, word) && ExtractReplyValue(rebuilt, word) == value, [&] {
        return "the value of a matching reply is found again in '" + Printable(rebuilt) +
               "': " + shown();
    });
    if (reply.size() >= word.size() + 2)
        Require(rebuilt == reply,
                [&] { return "the value is all that stands between word and ']': " + shown(); });
}

void Run(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string text = input.ConsumeRandomLengthString();
    const std::string word = input.ConsumeRandomLengthString();
    const std::string reply = input.ConsumeRemainingBytesAsString();

    CheckFrame(text);
    CheckFrame(reply);
    CheckReply(reply, word);
    CheckReply(reply, text);
    const std::string built = "[" + word + text + "]";
    CheckReply(built, word);
    Require(ExtractReplyValue(built, word) == text, [&] {
        return "a value put behind the word is found again: '" + Printable(built) + "'";
    });
}

const FuzzTarget kTarget{"protocol", Run};

} // namespace
