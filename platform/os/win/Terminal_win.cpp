// The console through its input mode: line input (which waits for Enter), echo and the
// system's handling of Ctrl+C are off while one key is read, and put back at once.
#include <kxr/Terminal.h>

#include <csignal>
#include <windows.h>

namespace kxr {

bool StandardInputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<char> ReadTerminalKey() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    const bool console = GetConsoleMode(input, &saved) != 0;
    if (console)
        SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                          ENABLE_PROCESSED_INPUT));
    char key = 0;
    DWORD got = 0;
    const BOOL read = console ? ReadConsoleA(input, &key, 1, &got, nullptr)
                              : ReadFile(input, &key, 1, &got, nullptr);
    if (console)
        SetConsoleMode(input, saved);
    if (!read || got != 1 || key == 0x1A) // the end of the input, or Ctrl+Z
        return std::nullopt;
    if (key == 0x03) // Ctrl+C, which processed input would have made a Ctrl+C event
        std::raise(SIGINT);
    return key;
}

std::string HostName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size))
        return {};
    return std::string(name, size);
}

} // namespace kxr
