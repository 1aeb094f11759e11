// kxr-check's option parser (check/CheckOptions.cpp) on arbitrary argument vectors: the input
// is the arguments, each ended by a zero byte, as the system hands them over.
//   - A usage error is std::invalid_argument, the only exception kxr-check turns into exit
//     status 2, with a message of one line (no line break, no control character that would act
//     on the terminal) that is not empty; nothing else leaves the parser.
//   - What it accepts keeps its ranges: a COM number, one of the keyboard's keys, a wait from 1
//     to MaxWaitMs, known fields, frames that fit the port's send queue, replies only for
//     commands sent.
#include "CheckOptions.h"
#include "FuzzTarget.h"
#include "KxrKeyboard.h"
#include "Property.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

using namespace kxr;

namespace {

// The arguments, for a message.
std::string Shown(const std::vector<std::string>& args) {
    std::string shown = ":";
    for (const std::string& arg : args)
        shown += " '" + Printable(arg) + "'";
    return shown;
}

void CheckAccepted(const CheckOptions& options, const std::vector<std::string>& args) {
    const auto shown = [&] { return Shown(args); };
    if (options.port) {
        Require(*options.port >= FirstComNumber && *options.port <= LastComNumber,
                [&] { return "--port is a COM number" + shown(); });
    }
    Require(KxrKeyboard::IndexOfKey(options.key) >= 0,
            [&] { return "--key is a key of the keyboard" + shown(); });
    Require(options.waitMs >= 1 && options.waitMs <= CheckOptions::MaxWaitMs,
            [&] { return "--wait is in its range" + shown(); });
    const auto& fields = CheckOptions::FieldNames();
    for (const auto& expectation : options.expectations) {
        Require(std::find(fields.begin(), fields.end(), expectation.field) != fields.end(),
                [&] { return "--expect names a known field" + shown(); });
    }
    for (const std::string& frame : options.frames) {
        Require(frame.size() >= 2 && frame.front() == '[' && frame.back() == ']' &&
                    frame.size() <= static_cast<std::size_t>(TAfComPort::OutBufSize),
                [&] { return "a command is a frame that fits the send queue" + shown(); });
    }
    for (const auto& reply : options.replies) {
        Require(std::find(options.frames.begin(), options.frames.end(), reply.frame) !=
                    options.frames.end(),
                [&] { return "--reply names a command sent" + shown(); });
    }
}

void Run(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
        args.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    const auto shown = [&] { return Shown(args); };

    try {
        CheckAccepted(CheckOptions::Parse(args), args);
    } catch (const std::invalid_argument& e) {
        const std::string message = e.what();
        Require(!message.empty(), [&] { return "a usage error says what is wrong" + shown(); });
        Require(!HoldsControl(message), [&] {
            return "a usage error is one line without control characters: '" + Printable(message) +
                   "'" + shown();
        });
    } catch (const std::exception& e) {
        Require(false, [&] {
            return std::string("only usage errors leave the parser, not ") + typeid(e).name() +
                   " '" + Printable(e.what()) + "'" + shown();
        });
    }
}

const FuzzTarget kTarget{"options", Run};

} // namespace
