// The console through its input mode: line input (which waits for Enter), echo and the
// system's handling of Ctrl+C are off while one key is read, and put back at once.
#include "ConsoleInterrupt_win.h"

#include <kxr/InputLine.h>
#include <kxr/Terminal.h>

#include <csignal>
#include <string>
#include <windows.h>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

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

std::optional<std::string> ReadInputLine() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(input, &mode) != 0;
    InputLine line;
    for (;;) {
        if (ConsoleInterrupt::Requested())
            return std::nullopt;
        // A console's line input gives the typed line once Enter is pressed, a byte a call; a
        // Ctrl+C ends the read with nothing, and the request is looked at again.
        char byte = 0;
        DWORD got = 0;
        const BOOL read = ReadFile(input, &byte, 1, &got, nullptr);
        if (ConsoleInterrupt::Requested())
            return std::nullopt;
        if (!read || got != 1 || (console && byte == 0x1A)) // the end, or Ctrl+Z
            return line.End();
        if (std::optional<std::string> whole = line.Take(byte))
            return whole;
    }
}

bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool UseTerminalEscapes() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode))
        return false;
    // Windows 10 (1511) and later; an older console refuses the mode.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::optional<int> TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? std::optional<int>(columns) : std::nullopt;
}

std::string UserName() {
    wchar_t name[256 + 1] = {};
    DWORD size = sizeof name / sizeof name[0];
    if (!GetUserNameW(name, &size))
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, text.data(), bytes, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(bytes) - 1);
    return text;
}

std::string HostName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size))
        return {};
    return std::string(name, size);
}

} // namespace kxr
