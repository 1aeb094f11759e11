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

// One line from standard input (a person typing, a barcode scanner, a pipe), without its line
// end, read byte by byte so that nothing after it is taken. None at the end of the input, and
// when the user asked the program to end (TInterruptNotice) before or while it waited.
std::optional<std::string> ReadInputLine();

// Whether standard output is a terminal (a console on Windows).
bool StandardOutputIsTerminal();

// Makes the terminal on standard output act on escape sequences (colours, moving the cursor,
// erasing a line): on Windows, the console's virtual-terminal mode, which older consoles do not
// have. True when it does; false when standard output is no terminal or cannot take them (on
// Linux, TERM=dumb).
bool UseTerminalEscapes();

// The width of the terminal on standard output, in columns; none when it is no terminal or
// does not tell.
std::optional<int> TerminalColumns();

// The machine's name on the network, for reports; empty when the system does not tell it.
std::string HostName();

// The name of the user the program runs as (the login name), for reports; empty when the
// system does not tell it.
std::string UserName();

} // namespace kxr
