#include "SimOptions.h"

#include <kxr/ComDevicePath.h>

#include <charconv>
#include <limits>

namespace {

long long Number(const std::string& option, const std::string& text, long long min, long long max) {
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < min || n > max)
        throw std::invalid_argument(option + " wants a whole number from " + std::to_string(min) +
                                    " to " + std::to_string(max) + ", not '" + text + "'");
    return n;
}

} // namespace

SimOptions SimOptions::Parse(const std::vector<std::string>& args) {
    SimOptions o;
    bool rateGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::string value;
        bool inlineValue = false;
        if (auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
            inlineValue = true;
        }
        auto next = [&]() -> std::string {
            if (inlineValue)
                return value;
            if (i + 1 >= args.size())
                throw std::invalid_argument(option + " needs a value");
            return args[++i];
        };
        auto flag = [&]() {
            if (inlineValue)
                throw std::invalid_argument(option + " takes no value");
            return true;
        };
        using std::chrono::milliseconds;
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
    if (rateGiven && o.floodBlock == 0)
        throw std::invalid_argument("--rate goes with --flood");
    return o;
}

std::string SimOptions::Usage() {
    return R"(Usage: kxr-sim [options]
Emulates a KXR keyboard on a pseudo-terminal linked as COM port comN in the port-links
folder ($XDG_RUNTIME_DIR/kxr-com, or /tmp/kxr-com-<uid>), where the console finds it.
Shows the keyboard's LEDs, buzzer and joystick settings whenever a command changes them.
Ends on Ctrl+C or SIGTERM and removes its link.

  --com N            be COM port N (1-256); default: the lowest number that no link
                     and no system port takes
  --firmware TEXT    answer [Firmware?] with [Firmware=TEXT]   (default 1.00)
  --serial TEXT      answer [SerialNo?] with [SerialNo=TEXT]   (default SIM00001)
  --model TEXT       answer [Model?] with [Model=TEXT]         (default KXR38)
  --date TEXT        answer [Date?] with [Date=TEXT]           (default 2026-01-15)

Other commands: [Ok] when understood, [Unknown] otherwise. [Status?] gets [Ready].

Fault modes (for tests and demonstrations; they combine):
  --delay MS         answer MS milliseconds late (the console waits 200 ms)
  --split MS         send each answer in two writes, MS milliseconds apart
  --crlf             put CR LF after each answer
  --silent           never answer
  --lower            answer in lower case ([ready])
  --control-bytes    put NUL, SOH, BEL and ESC before each answer's closing bracket
  --flood BLOCK      send numbered frames [Flood=000001]... in blocks of BLOCK bytes
  --rate BYTES       flood rate in bytes per second (default 11520)
  --help             show this text
)";
}
