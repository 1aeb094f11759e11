/*
 * One table holds the console's command list, and all else here is drawn from it: the commands
 * alone, the text lines to print, and the matching of a received body to an action and key number.
 * Both lists are built on the first call and then kept, so the references handed out stay valid
 * and later calls cost nothing. Matching tries the commands in table order, which is also the
 * order shown.
 */
#include "KxrKeyboard.h"

namespace {

using Action = KxrKeyboard::Action;
using Command = KxrKeyboard::Command;

// The command list as the console shows it: a text line, or a command.
struct ListEntry {
    const char* text; // separators and headings; null for a command
    Command command;
};

constexpr const char* kSeparator = " ---------------------------------------";
// The command part is only filler: Commands() skips an entry that has text, so the Status action
// here is never matched.
constexpr ListEntry Text(const char* text) {
    return {text, {nullptr, nullptr, Action::Status}};
}
constexpr ListEntry Listed(const char* frame, const char* meaning, Action action) {
    return {nullptr, {frame, meaning, action}};
}

// An entry added here is listed, printed and understood at once. Each frame needs its opening and
// closing bracket, because Understand cuts off the first and last character unseen.
constexpr ListEntry kList[] = {
    Text(kSeparator),
    Text(" KEYBOARD DATA"),
    Text(kSeparator),
    Listed("[Status?]", "Is KXR ready?", Action::Status),
    Listed("[Model?]", "Keyboard submodel", Action::Model),
    Listed("[Firmware?]", "Firmware version", Action::Firmware),
    Listed("[Date?]", "Firmware date", Action::Date),
    Text(kSeparator),
    Text(" LEDs & BUZZER"),
    Text(kSeparator),
    Listed("[LedImmediate]", "Change immediately Leds", Action::LedImmediate),
    Listed("[LedDelayed]", "Update Leds on [LedUpdate]", Action::LedDelayed),
    Listed("[LedUpdate]", "Update leds when not immediate", Action::LedUpdate),
    Text(kSeparator),
    Listed("[Led+#]", "Led # on", Action::LedOn),
    Listed("[Led-#]", "Led # off", Action::LedOff),
    Listed("[Led/#]", "Led # blink", Action::LedBlink),
    Listed("[Led+Al]", "All Leds on", Action::AllLedsOn),
    Listed("[Led-Al]", "All Leds off", Action::AllLedsOff),
    Text(kSeparator),
    Listed("[Buzzer+]", "Buzzer on", Action::BuzzerOn),
    Listed("[Buzzer-]", "Buzzer off", Action::BuzzerOff),
    Listed("[Buzzer/]", "Alternate Buzzer", Action::BuzzerAlternate),
    Text(kSeparator),
    Text(" CONFIGURATION"),
    Text(kSeparator),
    Listed("[Orientation+]", "Joystick on the Right", Action::JoystickRight),
    Listed("[Orientation-]", "Joystick on the Left", Action::JoystickLeft),
    Text(kSeparator),
    Listed("[JoyDirX+]", "Normal Pan ", Action::PanNormal),
    Listed("[JoyDirX-]", "Inverted Pan", Action::PanInverted),
    Listed("[JoyDirY+]", "Normal Tilt", Action::TiltNormal),
    Listed("[JoyDirY-]", "Inverted Tilt", Action::TiltInverted),
};

// Where the meaning starts on a command line.
constexpr std::size_t kMeaningColumn = 17;

// The key number written as the console writes it: decimal, no sign, no leading zero; -1 when
// the text is not that or the keyboard has no such key.
int KeyOf(const std::string& text) {
    // Refusing a leading zero refuses "0" as well, and the two-character limit keeps the number at
    // 99 or less.
    if (text.empty() || text.size() > 2 || text[0] == '0')
        return -1;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return KxrKeyboard::IndexOfKey(n) < 0 ? -1 : n;
}

} // namespace

const std::vector<Command>& KxrKeyboard::Commands() {
    static const std::vector<Command> commands = [] {
        std::vector<Command> list;
        for (const ListEntry& entry : kList) {
            if (!entry.text)
                list.push_back(entry.command);
        }
        return list;
    }();
    return commands;
}

const std::vector<std::string>& KxrKeyboard::CommandLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> list;
        for (const ListEntry& entry : kList) {
            if (entry.text) {
                list.emplace_back(entry.text);
                continue;
            }
            std::string line = entry.command.frame;
            // Pads, but would also cut: a frame must stay shorter than the column. "[Status?]" has
            // 9 characters and gets 8 spaces.
            line.resize(kMeaningColumn, ' ');
            list.push_back(line + entry.command.meaning);
        }
        return list;
    }();
    return lines;
}

std::optional<KxrKeyboard::Understood> KxrKeyboard::Understand(const std::string& body) {
    // The serial query is not in the table, so the console doesn't list it and it is tested apart.
    // A key of -1 means the command names no key.
    if (body == SerialQuery)
        return Understood{Action::Serial, -1};
    for (const Command& command : Commands()) {
        // The frame's body: without its brackets.
        const std::string frame(command.frame + 1,
                                std::char_traits<char>::length(command.frame) - 2);
        const std::size_t hash = frame.find(KeyPlaceholder);
        if (hash == std::string::npos) {
            if (body == frame)
                return Understood{command.action, -1};
            continue;
        }
        // For "Led+#", `hash` is 4 and `after` 0, so "Led+12" leaves "12" as the key. The size
        // test refuses "Led+", which has no key text, and keeps the subtractions below from
        // wrapping.
        const std::size_t after = frame.size() - hash - 1;
        if (body.size() <= hash + after || body.compare(0, hash, frame, 0, hash) != 0 ||
            body.compare(body.size() - after, after, frame, hash + 1, after) != 0)
            continue;
        const int key = KeyOf(body.substr(hash, body.size() - hash - after));
        // A bad key doesn't end the search: "Led+Al" fits "Led+#" first, fails as a number, and is
        // then found as its own entry.
        if (key >= 0)
            return Understood{command.action, key};
    }
    return std::nullopt;
}
