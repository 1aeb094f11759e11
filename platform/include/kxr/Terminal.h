#pragma once

#include <optional>
#include <string>

namespace kxr {

// Whether standard input is a terminal (a console on Windows) a person types on.
bool StandardInputIsTerminal();

// One key from the terminal on standard input, as soon as it is pressed: no Enter, no echo
// (the terminal's mode is put back before it returns). None at the end of the input. Ctrl+C
// interrupts the program as it does anywhere else, once the terminal's mode is put back.
std::optional<char> ReadTerminalKey();

// The machine's name on the network, for reports; empty when the system does not tell it.
std::string HostName();

} // namespace kxr
