#pragma once

#include "KeyboardState.h"

#include <string>

// The keyboard as a few lines of text for the emulator's terminal: a status line (LED mode,
// buzzer, joystick side, pan and tilt), then the keys at their rows and columns, each as a
// four-character cell: " 45 " dark, "*45*" lit, "~45~" blinking. Rows without keys stay as
// empty lines so the picture keeps the keyboard's shape. Every line ends in "\n".
std::string StatePicture(const KeyboardState& state);
