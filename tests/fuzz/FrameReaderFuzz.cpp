// The emulator's frame reader (tools/FrameReader.cpp) on arbitrary bytes cut into arbitrary
// pieces, as reads of a serial line cut them.
//   - The frames, the count of skipped bytes and whether a frame is still open do not depend
//     on where the pieces were cut: the stream whole, in the input's pieces and byte by byte
//     give the same.
//   - The frames are the bodies of "[" ... "]" with no bracket between (a reference written
//     here), in order, those longer than kMaxBody left out.
//   - Every byte is in a frame, skipped, or in the frame still open.
#include "FrameReader.h"
#include "FuzzTarget.h"
#include "Property.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

struct Reading {
    std::vector<std::string> frames;
    std::size_t skipped = 0;
    bool inFrame = false;

    bool operator==(const Reading&) const = default;
};

Reading Read(const std::vector<std::string_view>& pieces) {
    FrameReader reader;
    Reading reading;
    for (const std::string_view piece : pieces) {
        for (std::string& frame : reader.Feed(piece))
            reading.frames.push_back(std::move(frame));
    }
    reading.skipped = reader.Skipped();
    reading.inFrame = reader.InFrame();
    return reading;
}

std::vector<std::string> ReferenceFrames(const std::string& stream) {
    std::vector<std::string> frames;
    std::size_t open = stream.find('[');
    while (open != std::string::npos) {
        const std::size_t next = stream.find_first_of("[]", open + 1);
        if (next == std::string::npos)
            break;
        if (stream[next] == ']') {
            if (next - open - 1 <= FrameReader::kMaxBody)
                frames.push_back(stream.substr(open + 1, next - open - 1));
            open = stream.find('[', next + 1);
        } else {
            open = next;
        }
    }
    return frames;
}

void Run(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (std::size_t& cut : cuts)
        cut = input.ConsumeIntegral<std::uint16_t>();
    const std::string stream = input.ConsumeRemainingBytesAsString();

    std::vector<std::string_view> pieces;
    std::string_view rest = stream;
    for (const std::size_t cut : cuts) {
        pieces.push_back(rest.substr(0, std::min(cut, rest.size())));
        rest.remove_prefix(pieces.back().size());
    }
    pieces.push_back(rest);
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < stream.size(); ++i)
        bytes.push_back(std::string_view(stream).substr(i, 1));

    const Reading whole = Read({stream});
    const auto shown = [&] { return " for '" + Printable(stream.substr(0, 200)) + "'"; };
    Require(Read(pieces) == whole, [&] { return "the pieces read as the whole stream" + shown(); });
    Require(Read(bytes) == whole,
            [&] { return "byte by byte reads as the whole stream" + shown(); });
    Require(whole.frames == ReferenceFrames(stream), [&] {
        return "the frames are the bracketed bodies without brackets inside" + shown();
    });
    std::size_t accounted = whole.skipped;
    for (const std::string& frame : whole.frames)
        accounted += frame.size() + 2;
    Require(whole.inFrame ? accounted < stream.size() : accounted == stream.size(),
            [&] { return "every byte is in a frame, skipped or in the open frame" + shown(); });
}

const FuzzTarget kTarget{"frame-reader", Run};

} // namespace
