/*
 * Turns the command line into a SimOptions and writes the help text. Parse() goes through the
 * arguments once, splitting "--name=value" where it occurs, and two small lambdas then either
 * fetch an option's value or make sure it has none. Numbers pass through one range check, and
 * every failure leaves as std::invalid_argument, so a caller never sees half-parsed options.
 * Usage() takes its defaults and limits from the same constants and types that the parser and the
 * keyboard state use.
 */
#include "SimOptions.h"

#include <kxr/ComDevicePath.h>

#include <charconv>
#include <limits>

namespace {

// Accepts `text` only when all of it is one decimal number within min and max, both included. The
// option's name is passed in just for the message.
long long Number(const std::string& option, const std::string& text, long long min, long long max) {
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars reports no digits or an overflow through ec, but stops quietly at the first
    // foreign character. Comparing `end` with the end of the text is what turns down "12x".
    if (ec != std::errc() || end != text.data() + text.size() || n < min || n > max)
        throw std::invalid_argument(option + " wants a whole number from " + std::to_string(min) +
                                    " to " + std::to_string(max) + ", not '" + text + "'");
    return n;
}

} // namespace

SimOptions SimOptions::Parse(const std::vector<std::string>& args) {
    SimOptions o;
    // The default rate could also be typed by the user, so the value alone cannot tell whether
    // --rate was given.
    bool rateGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::string value;
        // Kept apart from `value`, because "--model=" gives a value too, an empty one.
        bool inlineValue = false;
        // rfind with position 0 tests only for the leading dashes. The cut is at the first "=", so
        // "--model=A=B" sets the model to "A=B"; an argument without the two dashes is left whole.
        if (auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
            inlineValue = true;
        }
        // Yields the inline value, or else the following argument, and moves `i` on so that the
        // loop does not read that argument as an option. It may therefore be called only once per
        // option.
        auto next = [&]() -> std::string {
            if (inlineValue)
                return value;
            if (i + 1 >= args.size())
                throw std::invalid_argument(option + " needs a value");
            // The argument is taken as it stands, even with dashes in front: "--model --crlf"
            // names the model "--crlf".
            return args[++i];
        };
        // Returns true for the option's field to store, after turning down forms such as
        // "--silent=1".
        auto flag = [&]() {
            if (inlineValue)
                throw std::invalid_argument(option + " takes no value");
            return true;
        };
        using std::chrono::milliseconds;
        // An option given twice keeps its last value. Help does not end the parsing, so a mistake
        // later on the line still throws.
        if (option == "--help" || option == "-h")
            o.help = flag();
        else if (option == "--com")
            o.com =
                static_cast<int>(Number(option, next(), kxr::FirstComNumber, kxr::LastComNumber));
        else if (option == "--firmware")
            o.identity.firmware = next();
        else if (option == "--serial")
            o.identity.serialNo = next();
        else if (option == "--model")
            o.identity.model = next();
        else if (option == "--date")
            o.identity.date = next();
        else if (option == "--delay")
            o.faults.delay = milliseconds(Number(option, next(), 0, 600000));
        else if (option == "--split")
            o.faults.splitGap = milliseconds(Number(option, next(), 1, 600000));
        else if (option == "--crlf")
            o.faults.crlf = flag();
        else if (option == "--silent")
            o.faults.silent = flag();
        else if (option == "--lower")
            o.faults.lower = flag();
        else if (option == "--control-bytes")
            o.faults.controlBytes = flag();
        else if (option == "--flood")
            o.floodBlock = static_cast<std::size_t>(Number(option, next(), 1, 1 << 20));
        else if (option == "--rate") {
            o.floodRate = static_cast<double>(Number(option, next(), 1, 100000000));
            rateGiven = true;
        } else
            throw std::invalid_argument("unknown option '" + args[i] + "'");
    }
    // Checked after the loop so that the two options may come in either order. A block size of 0
    // means --flood was absent, since its smallest accepted value is 1.
    if (rateGiven && o.floodBlock == 0)
        throw std::invalid_argument("--rate goes with --flood");
    return o;
}

std::string SimOptions::Usage() {
    const KeyboardState::Identity defaults;
    // "  --firmware TEXT    answer [Firmware?] with [Firmware=TEXT]   (default 1.00)"
    const auto identity = [](const std::string& option, const char* query, const char* reply,
                             const std::string& value) {
        std::string line = "  --" + option + " TEXT";
        // Pads with spaces up to the column where the description starts. resize() would also cut
        // a longer text, so a new option name has to fit.
        line.resize(21, ' ');
        line += std::string("answer [") + query + "] with [" + reply + "TEXT]";
        // The firmware line reaches 60 characters here, which leaves three spaces before its
        // default; a query or reply word that is much longer would lose its end.
        line.resize(63, ' ');
        return line + "(default " + value + ")\n";
    };
    // Cast to a whole number first, as to_string on a double would print 11520.000000.
    std::string rate = std::to_string(static_cast<long long>(DefaultFloodRate));
    return "Usage: kxr-sim [options]\n"
           "Emulates a KXR keyboard on a pseudo-terminal linked as COM port comN in the "
           "port-links\n"
           "folder ($XDG_RUNTIME_DIR/kxr-com, or /tmp/kxr-com-<uid>), where the console finds it.\n"
           "Shows the keyboard's LEDs, buzzer and joystick settings whenever a command changes "
           "them.\n"
           "Ends on Ctrl+C or SIGTERM and removes its link.\n"
           "\n"
           "  --com N            be COM port N (" +
           std::to_string(kxr::FirstComNumber) + "-" + std::to_string(kxr::LastComNumber) +
           "); default: the lowest number that no link\n"
           "                     and no system port takes\n" +
           identity("firmware", KxrKeyboard::FirmwareQuery, KxrKeyboard::FirmwareReply,
                    defaults.firmware) +
           identity("serial", KxrKeyboard::SerialQuery, KxrKeyboard::SerialReply,
                    defaults.serialNo) +
           identity("model", KxrKeyboard::ModelQuery, KxrKeyboard::ModelReply, defaults.model) +
           identity("date", KxrKeyboard::DateQuery, KxrKeyboard::DateReply, defaults.date) +
           "\nOther commands: " + KeyboardState::kDone + " when understood, " +
           KeyboardState::kUnknown + " otherwise. [" + KxrKeyboard::StatusQuery + "] gets [" +
           KxrKeyboard::ReadyReply +
           "].\n"
           "\n"
           "Fault modes (for tests and demonstrations; they combine):\n"
           "  --delay MS         answer MS milliseconds late (the console waits " +
           std::to_string(KxrKeyboard::ReplyWaitMs) +
           " ms)\n"
           "  --split MS         send each answer in two writes, MS milliseconds apart\n"
           "  --crlf             put CR LF after each answer\n"
           "  --silent           never answer\n"
           "  --lower            answer in lower case ([ready])\n"
           "  --control-bytes    put NUL, SOH, BEL and ESC before each answer's closing bracket\n"
           "  --flood BLOCK      send numbered frames [Flood=000001]... in blocks of BLOCK bytes\n"
           "  --rate BYTES       flood rate in bytes per second (default " +
           rate +
           ")\n"
           "  --help             show this text\n";
}
