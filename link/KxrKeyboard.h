#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// The KXR keyboard as the console, the keyboard emulator and the tests know it, in one place:
// its commands and what each does, the command list the console shows, the keys and where they
// sit, and the words of the queries whose replies are read.
struct KxrKeyboard {
    // What a command does.
    enum class Action {
        Status,
        Model,
        Firmware,
        Date,
        Serial,
        LedImmediate,
        LedDelayed,
        LedUpdate,
        LedOn,
        LedOff,
        LedBlink,
        AllLedsOn,
        AllLedsOff,
        BuzzerOn,
        BuzzerOff,
        BuzzerAlternate,
        JoystickRight,
        JoystickLeft,
        PanNormal,
        PanInverted,
        TiltNormal,
        TiltInverted,
    };
    // A command of the command list: its frame ("#" stands for the key chosen in the key
    // selector), what the list says it does, and what it does.
    struct Command {
        const char* frame;
        const char* meaning;
        Action action;
    };
    // The commands of the command list, top to bottom.
    static const std::vector<Command>& Commands();
    // The lines of the command list, top to bottom: separators and headings begin with a
    // blank, command lines with the command's frame, padded to 17 characters, then what it
    // does.
    static const std::vector<std::string>& CommandLines();
    static constexpr char KeyPlaceholder = '#';
    // The key chosen when nothing else is: the console's key selector starts on it, and
    // kxr-check puts it in place of "#" unless told otherwise.
    static constexpr int DefaultKey = 13;

    // What a command that the keyboard understands does, and the key it is for (-1 when none):
    // `body` is a frame without its brackets ("Led+13"). A command of the list, with a key of
    // the keyboard written in decimal with no sign and no leading zero where it has "#", or the
    // serial number query; nothing else.
    struct Understood {
        Action action;
        int key;
    };
    static std::optional<Understood> Understand(const std::string& body);

    // The 38 keys, in reading order. A key number's tens digit is its row and its units digit
    // its column on the keyboard; rows 2 and 7 carry no keys.
    static constexpr std::array<int, 38> Keys = {
        13, 14, 15, 16, 17,         //
        31, 32, 34, 35, 36, 38, 39, //
        41, 42, 44, 45, 46, 48, 49, //
        51, 52, 54, 55, 56, 58, 59, //
        61, 62, 64, 65, 66, 68, 69, //
        83, 84, 85, 86, 87,         //
    };
    static constexpr int FirstRow = 1;
    static constexpr int LastRow = 8;
    static constexpr int Columns = 9;
    static constexpr int Row(int key) { return key / 10; }
    static constexpr int Column(int key) { return key % 10; }
    // Position of `key` in Keys, or -1 when the keyboard has no such key.
    static constexpr int IndexOfKey(int key) {
        for (int i = 0; i < static_cast<int>(Keys.size()); ++i) {
            if (Keys[i] == key)
                return i;
        }
        return -1;
    }

    // How long a query waits for its reply, handling no message, before it looks at what came.
    static constexpr int ReplyWaitMs = 200;
    // Queries and the word their reply begins with (behind the opening bracket).
    static constexpr const char* StatusQuery = "Status?";
    static constexpr const char* ReadyReply = "Ready";
    static constexpr const char* FirmwareQuery = "Firmware?";
    static constexpr const char* FirmwareReply = "Firmware=";
    static constexpr const char* SerialQuery = "SerialNo?";
    static constexpr const char* SerialReply = "SerialNo=";
    static constexpr const char* ModelQuery = "Model?";
    static constexpr const char* ModelReply = "Model=";
    static constexpr const char* DateQuery = "Date?";
    static constexpr const char* DateReply = "Date=";
    // What the firmware version and the serial number are shown behind, on the console's labels
    // and in kxr-check's report.
    static constexpr const char* FirmwareCaption = "Firmware: ver ";
    static constexpr const char* SerialLabel = "Serial no.";
};
static_assert(KxrKeyboard::IndexOfKey(KxrKeyboard::DefaultKey) >= 0);
