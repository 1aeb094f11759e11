/*
 * Turns the command line into a CheckOptions, or throws std::invalid_argument with a message for
 * the user. Parse works in three stages: a loop reads the arguments in order, then combinations
 * that contradict each other are refused, and last the commands and expected replies become
 * frames, which needs the final key. The helpers before it each check one kind of value and word
 * its error. Usage takes its ranges, defaults and field names from the same constants and lists as
 * Parse, so the help and the checks agree on them.
 */
#include "CheckOptions.h"

#include "KxrKeyboard.h"
#include "Protocol.h"
#include "ShownText.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>

#include <algorithm>
#include <stdexcept>

namespace {

// "a, b, c or d" (`last` "or") of the names.
std::string Listed(const std::vector<std::string>& names, const std::string& last) {
    std::string text;
    // The first name gets no separator, the last gets the word, those between get a comma: the
    // field names with "or" give "model, firmware, date or serial". A single name stands alone,
    // because the test for the first comes before the test for the last.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " " + last + " " : ", ") + names[i];
    return text;
}

// The keys as the key selector numbers them: "38 keys, 13 to 87".
std::string KeysText() {
    // First and last are told as the range, which is right only while Keys is in ascending order.
    // The count is told too because not every number in the range is a key.
    return std::to_string(KxrKeyboard::Keys.size()) + " keys, " +
           std::to_string(KxrKeyboard::Keys.front()) + " to " +
           std::to_string(KxrKeyboard::Keys.back());
}

// A whole decimal number from `min` to `max`; nothing else (no sign, no blanks, no hex).
int Number(const std::string& option, const std::string& text, int min, int max) {
    // Nine digits at most keep std::stoi inside a 32-bit int (999999999 fits), so it cannot throw
    // out_of_range here. Leading zeros pass within that length: "007" is 7.
    const bool digits =
        !text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The -1 only avoids converting text that is no number; the test of `digits` below is what
    // refuses it, whatever `min` is.
    const int value = digits ? std::stoi(text) : -1;
    if (!digits || value < min || value > max) {
        throw std::invalid_argument(option + " takes a number from " + std::to_string(min) +
                                    " to " + std::to_string(max) + ", not '" + ArgumentText(text) +
                                    "'");
    }
    return value;
}

int Key(const std::string& text) {
    const bool digits =
        !text.empty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The order matters: std::stoi runs only on one or two digits, so it cannot throw. A number in
    // that form may still be no key, which IndexOfKey tells by a negative index.
    if (!digits || KxrKeyboard::IndexOfKey(std::stoi(text)) < 0)
        throw std::invalid_argument("--key takes one of the keyboard's " + KeysText() +
                                    " (as on the console's key selector), not '" +
                                    ArgumentText(text) + "'");
    return std::stoi(text);
}

// NAME=VALUE, split at the first "=".
std::pair<std::string, std::string> Pair(const std::string& option, const std::string& text,
                                         const char* form) {
    // Only the first "=" splits, so the value may hold more of them: "Led+Al=[A=1]" gives "Led+Al"
    // and "[A=1]". The name must not be empty, but the value may be: "serial=" passes with an
    // empty value.
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument(option + " takes " + form + ", not '" + ArgumentText(text) +
                                    "'");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

// `yield`: --station names a station whose yield is asked for (kxr-check --yield --station
// L2); otherwise it starts one.
bool TakesValue(const std::string& option, bool yield) {
    // Parse reads *value without a test in the branches of these options, so an option whose
    // branch does that must be listed here. One that is not listed is refused when it comes with
    // "=VALUE", and otherwise leaves the next argument alone.
    static const std::vector<std::string> withValue = {
        "--port",   "--key",        "--wait",       "--expect",   "--reply",
        "--record", "--transcript", "--plan",       "--answers",  "--junit",
        "--results", "--since",     "--station-id", "--operator"};
    return std::find(withValue.begin(), withValue.end(), option) != withValue.end() ||
           (yield && option == "--station");
}

// A name for every result and report (--station-id, --operator): text on one line.
std::string Name(const std::string& option, const std::string& value) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter beyond ASCII would be
    // negative there, thus less than 0x20, and a name with an accent would be refused as a control
    // character.
    const bool control = std::any_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (value.empty() || control)
        throw std::invalid_argument(option + " takes a name on one line, not '" +
                                    ArgumentText(value) + "'");
    return value;
}

} // namespace

// The one list behind the check of --expect, its error message and the help; its order is the
// order in which both texts name the fields.
const std::vector<std::string>& CheckOptions::FieldNames() {
    static const std::vector<std::string> names = {"model", "firmware", "date", "serial"};
    return names;
}

std::string CheckOptions::Frame(const std::string& command, int key) {
    std::string text = command;
    // Only the first placeholder is replaced: with key 13, "Led/#" becomes "Led/13" before it is
    // framed. A command without one goes on unchanged, whatever the key.
    if (const auto hash = text.find(KxrKeyboard::KeyPlaceholder); hash != std::string::npos)
        text.replace(hash, 1, std::to_string(key));
    return FrameCommand(text);
}

CheckOptions CheckOptions::Parse(const std::vector<std::string>& args) {
    CheckOptions options;
    std::vector<std::string> commands;
    // Kept as typed until the loop is over, since a --key further on can still change the frame
    // that a command stands for.
    std::vector<std::pair<std::string, std::string>> replies; // command as given, reply
    bool optionsEnd = false;
    // The wait has a default, so its value cannot tell whether --wait was given; the rules for
    // --plan and --yield need to know, and refuse even a --wait that repeats the default.
    bool waitGiven = false;
    // --yield makes --station take the name of a station, wherever it stands.
    const bool yield = std::find(args.begin(), args.end(), "--yield") != args.end();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a command, being too short for an option. After "--" every argument is
        // one, even if it begins with "-". An empty argument comes this way too, only to be
        // refused.
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            if (arg.empty())
                throw std::invalid_argument("an empty command sends nothing");
            commands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string name = arg;
        std::optional<std::string> value;
        // Only names with two dashes are split, so "-q=1" stays whole and ends as an unknown
        // option. "--expect=firmware=1.00" gives the name "--expect" and the value
        // "firmware=1.00", which Pair later splits again into field and expected text.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (TakesValue(name, yield)) {
            // "--record=" has a value, an empty one, and so does not take the next argument; that
            // is why the file options below test for empty text themselves.
            if (!value) {
                if (i + 1 >= args.size())
                    throw std::invalid_argument(name + " needs a value");
                // The next argument is taken whatever it looks like, even with a leading dash, and
                // stepping `i` keeps the loop from reading it again as an option or a command.
                value = args[++i];
            }
        } else if (value) {
            // An unknown option written with "=" ends here too, before the chain below could call
            // it unknown; its name can be any text, hence ArgumentText.
            throw std::invalid_argument(ArgumentText(name) + " takes no value");
        }

        if (name == "--help" || name == "-h") {
            // Reading goes on after --help and --version, so a mistake elsewhere on the line still
            // throws. For options that hold one value, the last one given wins; --expect and
            // --reply add up.
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "--quiet" || name == "-q") {
            options.quiet = true;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--doctor") {
            options.doctor = true;
        } else if (name == "--all") {
            options.all = true;
        } else if (name == "--port") {
            options.port = Number(name, *value, kxr::FirstComNumber, kxr::LastComNumber);
        } else if (name == "--key") {
            options.key = Key(*value);
        } else if (name == "--wait") {
            options.waitMs = Number(name, *value, 1, MaxWaitMs);
            waitGiven = true;
        } else if (name == "--record") {
            if (value->empty())
                throw std::invalid_argument("--record needs a file name");
            options.record = *value;
        } else if (name == "--transcript") {
            if (value->empty())
                throw std::invalid_argument("--transcript needs a file name");
            options.transcript = *value;
        } else if (name == "--plan") {
            if (value->empty())
                throw std::invalid_argument("--plan needs a file name");
            options.plan = *value;
        } else if (name == "--junit") {
            if (value->empty())
                throw std::invalid_argument("--junit needs a file name");
            options.junit = *value;
        } else if (name == "--station" && yield) {
            // Has to stand before the plain --station branch, which would otherwise take the name
            // too and drop the value.
            options.yieldStation = Name(name, *value);
        } else if (name == "--station") {
            // Without --yield the option takes no value, so in "--station L2" the L2 becomes a
            // command, and the rules after the loop refuse it: --station needs --plan, and --plan
            // takes no command.
            options.station = true;
        } else if (name == "--scan") {
            options.scan = true;
        } else if (name == "--station-id") {
            options.stationId = Name(name, *value);
        } else if (name == "--operator") {
            options.operatorName = Name(name, *value);
        } else if (name == "--results") {
            if (value->empty())
                throw std::invalid_argument("--results needs a file or a postgresql:// URI");
            options.results = *value;
        } else if (name == "--yield") {
            options.yield = true;
        } else if (name == "--since") {
            options.since = *value;
        } else if (name == "--answers") {
            if (*value != "yes" && *value != "no")
                throw std::invalid_argument("--answers takes yes or no, not '" +
                                            ArgumentText(*value) + "'");
            options.answers = *value == "yes";
        } else if (name == "--expect") {
            auto [field, expected] = Pair(name, *value, "FIELD=VALUE");
            const auto& fields = FieldNames();
            // An unknown field is refused here, while the user can still correct it, and the
            // message lists the fields there are.
            if (std::find(fields.begin(), fields.end(), field) == fields.end())
                throw std::invalid_argument("--expect knows the fields " + Listed(fields, "and") +
                                            ", not '" + ArgumentText(field) + "'");
            options.expectations.push_back({field, expected});
        } else if (name == "--reply") {
            replies.push_back(Pair(name, *value, "COMMAND=REPLY"));
        } else {
            throw std::invalid_argument("unknown option '" + ArgumentText(name) + "'");
        }
    }

    // The rules on combinations wait until every argument is read, so the order on the command
    // line does not matter. The first one broken gives the message: --doctor with --all and --port
    // is told about --doctor, not about --all.
    if (options.doctor && (!commands.empty() || !replies.empty() || !options.expectations.empty() ||
                           !options.record.empty() || options.all || !options.transcript.empty() ||
                           !options.plan.empty() || !options.junit.empty() || options.answers ||
                           options.station || options.scan || options.yield || options.results ||
                           !options.since.empty() || !options.stationId.empty() ||
                           !options.operatorName.empty()))
        throw std::invalid_argument("--doctor sends no command and checks nothing of the "
                                    "keyboard's: it takes only --port, --json and --quiet");
    // Past this point a plan means that `commands` and `replies` are empty, so the framing at the
    // end has nothing to do for it.
    if (!options.plan.empty() && (!commands.empty() || !replies.empty() ||
                                  !options.expectations.empty() || waitGiven))
        throw std::invalid_argument("--plan takes no COMMAND, --expect, --reply or --wait: the "
                                    "plan gives its steps and what they expect");
    if (options.all && options.port)
        throw std::invalid_argument("--all checks the keyboards on every port: it takes no --port");
    // --scan and --station-id are refused here with a message about --yield, before the rules
    // below could speak of a missing --station. The name given to --station is no conflict: with
    // --yield it is in `yieldStation`, and `station` stays false.
    if (options.yield &&
        (options.station || options.scan || options.all || options.port ||
         !commands.empty() || !replies.empty() || !options.expectations.empty() ||
         !options.record.empty() || !options.transcript.empty() || !options.plan.empty() ||
         !options.junit.empty() || options.answers || waitGiven || options.json ||
         !options.stationId.empty() || !options.operatorName.empty()))
        throw std::invalid_argument("--yield reads the results store and tests nothing: it takes "
                                    "only --results, --since and --station");
    if (!options.yield && !options.since.empty())
        throw std::invalid_argument("--since chooses the days of --yield");
    // Since a plan already excludes commands, expectations and a wait, this rule keeps a station
    // free of them as well.
    if (options.station && options.plan.empty())
        throw std::invalid_argument("--station tests one keyboard after another with a plan: "
                                    "give --plan FILE");
    if (options.station && (options.all || options.port || options.json))
        throw std::invalid_argument("--station waits for each keyboard on every port and shows "
                                    "its verdict: it takes no --all, --port or --json");
    if (options.scan && !options.station)
        throw std::invalid_argument("--scan asks for each unit's serial number at a station: "
                                    "give --station");
    // Tested after the other rules, so --results beside --doctor has been answered by the --doctor
    // rule already.
    if (options.results && !options.station && !options.yield)
        throw std::invalid_argument("--results names the store of --station and --yield");

    // The key may come after the commands: frames are made once every option is known.
    for (const std::string& command : commands) {
        // Frames keep the order in which the commands were given, and a command given twice is
        // there twice.
        options.frames.push_back(Frame(command, options.key));
        // The serial component takes a frame whole or not at all.
        if (options.frames.back().size() > static_cast<std::size_t>(kxr::TAfComPort::OutBufSize))
            throw std::invalid_argument("a command of " +
                                        std::to_string(options.frames.back().size()) +
                                        " bytes does not fit the port's send queue of " +
                                        std::to_string(kxr::TAfComPort::OutBufSize));
    }
    for (const auto& [command, reply] : replies) {
        // Both sides are compared as frames, so different spellings can match: with --key 13, a
        // --reply for "Led/13" finds the command "Led/#". A --reply without any command to send is
        // refused here, because `frames` is empty.
        const std::string frame = Frame(command, options.key);
        if (std::find(options.frames.begin(), options.frames.end(), frame) == options.frames.end())
            throw std::invalid_argument("--reply names " + ArgumentText(frame) +
                                        ", which is not among the commands to send");
        options.replies.push_back({frame, reply});
    }
    return options;
}

std::string CheckOptions::Usage() {
    // Gives a range in the short form of the help, such as "1-9" for 1 and 9.
    const auto range = [](int min, int max) {
        return std::to_string(min) + "-" + std::to_string(max);
    };
    // Nothing ties this text to the parser beyond the inserted values: a new option needs its
    // lines here, its branch in Parse and, if it takes a value, its entry in TakesValue. The line
    // breaks are set by hand around those values, so a longer list of fields or a wider range can
    // upset the columns.
    return "Usage: kxr-check [options] [COMMAND...]\n"
           "       kxr-check [options] --plan FILE\n"
           "       kxr-check --station --plan FILE [--scan] [--results STORE] [options]\n"
           "       kxr-check --yield [--results STORE] [--since DATE] [--station ID]\n"
           "Finds the KXR keyboard on the serial ports as the test console does, reads its\n"
           "model, firmware, date and serial number, sends each COMMAND (Led+Al, [Buzzer-],\n"
           "Led/#...) or runs the steps of a test plan, and reports what came back.\n"
           "\n"
           "Options:\n"
           "  --plan FILE            run the test plan in FILE (TOML): the identity it\n"
           "                         expects and its steps, each with its verdict (no\n"
           "                         COMMAND, --expect, --reply or --wait beside it)\n"
           "  --answers yes|no       answer every confirm step of the plan so; without it a\n"
           "                         person answers each on the terminal, one key (y or n)\n"
           "  --port N               probe only COM N (" +
           range(kxr::FirstComNumber, kxr::LastComNumber) +
           ") instead of searching\n"
           "  --all                  check every keyboard on the ports, side by side: each\n"
           "                         port asked at once, a report (and a row) per keyboard\n"
           "  --key N                the key that \"#\" stands for in a command (one of the\n"
           "                         " +
           KeysText() + "; default " + std::to_string(KxrKeyboard::DefaultKey) +
           ")\n"
           "  --wait MS              how long each command's reply may take (" +
           range(1, MaxWaitMs) + ";\n                         default " +
           std::to_string(DefaultWaitMs) +
           ")\n"
           "  --expect FIELD=VALUE   check " +
           Listed(FieldNames(), "or") +
           " (repeatable)\n"
           "  --reply COMMAND=REPLY  check that COMMAND gets exactly REPLY (repeatable)\n"
           "  --record FILE.csv      append a row for this run (header when the file is new)\n"
           "  --transcript FILE      write the run's traffic to FILE, each frame and block\n"
           "                         with its time, as the console saves it\n"
           "  --junit FILE           write the result as JUnit XML to FILE (replacing it),\n"
           "                         as CI servers read test results\n"
           "  --json                 print one JSON object instead of the report\n"
           "  --doctor               look at what keeps a port from the console on this\n"
           "                         machine instead (exit status 0 when nothing does)\n"
           "  --station              test one keyboard after another with the plan until\n"
           "                         Ctrl+C: each unit's verdict in large letters, its\n"
           "                         result kept in the results store; --junit and\n"
           "                         --transcript name folders there (a file per unit)\n"
           "  --scan                 at the station, read each unit's serial number (a line\n"
           "                         that a barcode scanner types) before it is plugged\n"
           "  --station-id ID        the station, in every result and report (default: the\n"
           "                         host's name)\n"
           "  --operator NAME        who tests, in every result and report (default: the\n"
           "                         user's name)\n"
           "  --results STORE        the results store: a SQLite file, or a postgresql://\n"
           "                         URI without a password (libpq reads it from\n"
           "                         ~/.pgpass, PGPASSFILE or PGPASSWORD); default:\n"
           "                         kxr/results.sqlite in the user's data folder\n"
           "  --yield                per station and day: units, first-pass and final\n"
           "                         yield, the steps that failed most\n"
           "  --since DATE           with --yield: from the day DATE (YYYY-MM-DD) on\n"
           "  --station ID           with --yield: the units of station ID only\n"
           "  --quiet                no progress on standard error\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 every check passed; 1 a check failed or a command got no complete\n"
           "reply; 2 bad usage; 3 no keyboard found; 4 the port was lost or could not be\n"
           "written; 5 a report could not be written (the record, the transcript, the JUnit\n"
           "file or standard output), after the keyboard was talked to: it wins over 0 and\n"
           "1, while 3 and 4 keep their meaning. With --all: 0 every keyboard passed; 3 none\n"
           "was found; else 4 when a keyboard was lost (it wins over 1), 1 when one failed.\n"
           "With --station: 0 when Ctrl+C ended it; 2 bad usage, or a results store or spool\n"
           "that cannot be used; 5 a unit's result could be kept neither in the store nor in\n"
           "the spool (the station stops), or a unit's report could not be written.\n"
           "\n"
           "Example: kxr-check --expect firmware=1.00 --reply Led+Al=[Ok] Led+Al Led-Al\n";
}
