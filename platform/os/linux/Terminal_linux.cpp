// The terminal through termios: canonical mode (which waits for Enter), echo and the signal
// keys are off while one key is read, and put back at once.
#include "InterruptSignal_linux.h"

#include <kxr/InputLine.h>
#include <kxr/Terminal.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kxr {

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<char> ReadTerminalKey() {
    termios saved{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    char key = 0;
    ssize_t got;
    do
        got = ::read(STDIN_FILENO, &key, 1);
    while (got < 0 && errno == EINTR);
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (got != 1 || key == 0x04) // the end of the input, or Ctrl+D
        return std::nullopt;
    if (key == 0x03) // Ctrl+C, which the terminal's signal keys would have made SIGINT
        std::raise(SIGINT);
    return key;
}

std::optional<std::string> ReadInputLine() {
    InputLine line;
    for (;;) {
        // Standard input and the request to end, whichever comes first (the request's pipe is
        // not there when nothing catches the request: the request then ends the program).
        pollfd waited[2] = {{STDIN_FILENO, POLLIN, 0}, {InterruptSignal::Descriptor(), POLLIN, 0}};
        if (InterruptSignal::Requested())
            return std::nullopt;
        const int ready = ::poll(waited, waited[1].fd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || InterruptSignal::Requested())
            return std::nullopt;
        char byte = 0;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return line.End();
        if (std::optional<std::string> whole = line.Take(byte))
            return whole;
    }
}

bool StandardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool UseTerminalEscapes() {
    // A terminal that says it is dumb (TERM=dumb: an editor's shell window, a serial
    // console) takes no escape sequences.
    const char* term = std::getenv("TERM");
    return StandardOutputIsTerminal() && !(term && std::string_view(term) == "dumb");
}

std::optional<int> TerminalColumns() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return std::nullopt;
    return size.ws_col;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string UserName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return {};
    return found->pw_name;
}

} // namespace kxr
