// The terminal through termios: canonical mode (which waits for Enter), echo and the signal
// keys are off while one key is read, and put back at once.
#include <kxr/Terminal.h>

#include <cerrno>
#include <csignal>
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

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace kxr
