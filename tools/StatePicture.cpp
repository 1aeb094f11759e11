/*
 * Builds the text in one pass over a read-only state: first the status line, then the grid, where
 * each position becomes a key number that is looked up in the layout and drawn with its LED mark.
 */
#include "StatePicture.h"

namespace {

const char* BuzzerText(KeyboardState::Buzzer b) {
    switch (b) {
    case KeyboardState::Buzzer::On:
        return "on";
    case KeyboardState::Buzzer::Alternate:
        return "alternating";
    // Off shares the final return, which also covers a value outside the enumerators.
    case KeyboardState::Buzzer::Off:
        break;
    }
    return "off";
}

std::string Cell(int key, KeyboardState::Led led) {
    char mark = led == KeyboardState::Led::On ? '*' : led == KeyboardState::Led::Blink ? '~' : ' ';
    return mark + std::to_string(key) + mark;
}

} // namespace

std::string StatePicture(const KeyboardState& state) {
    std::string out = "LEDs ";
    if (state.Delayed()) {
        out += "delayed";
        if (int n = state.PendingChanges())
            out += " (" + std::to_string(n) + " wait for [LedUpdate])";
    } else {
        out += "immediate";
    }
    out += " | buzzer ";
    out += BuzzerText(state.BuzzerState());
    out += " | joystick ";
    out += state.JoystickRight() ? "right" : "left";
    out += " | pan ";
    out += state.PanInverted() ? "inverted" : "normal";
    out += " | tilt ";
    out += state.TiltInverted() ? "inverted" : "normal";
    out += "\n";

    for (int row = KxrKeyboard::FirstRow; row <= KxrKeyboard::LastRow; ++row) {
        std::string line;
        for (int column = 1; column <= KxrKeyboard::Columns; ++column) {
            int key = row * 10 + column;
            // Row 4, column 5 gives key 45; a negative index means no key there, and four blanks
            // match a two-digit cell's width.
            line += KxrKeyboard::IndexOfKey(key) >= 0 ? Cell(key, state.Shown(key)) : "    ";
        }
        // This also takes a dark last key's closing blank, so " 45 " ends as " 45".
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}
