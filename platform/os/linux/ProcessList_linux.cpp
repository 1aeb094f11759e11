#include "ProcessList_linux.h"

#include "Paths_linux.h"

#include <dirent.h>
#include <fstream>

namespace kxr {

namespace {

// The kernel keeps a command name of at most this many characters.
constexpr std::size_t CommandNameLimit = 15;

std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

} // namespace

std::vector<int> ProcessIds() {
    std::vector<int> ids;
    DIR* proc = ::opendir(os::SystemPath("/proc").c_str());
    if (!proc)
        return ids;
    while (dirent* entry = ::readdir(proc)) {
        if (os::AllDigits(entry->d_name))
            ids.push_back(std::atoi(entry->d_name));
    }
    ::closedir(proc);
    return ids;
}

std::string ProcessName(int pid) {
    const std::string dir = os::SystemPath("/proc/" + std::to_string(pid));
    const std::string command = FirstLine(dir + "/comm");
    if (command.size() < CommandNameLimit)
        return command;
    // A long name was cut: the program's file name, from the first argument, when it begins
    // with what was kept (a program may have rewritten its arguments).
    std::string first = FirstLine(dir + "/cmdline");
    first = first.substr(0, first.find('\0'));
    first = first.substr(first.find_last_of('/') + 1);
    return first.rfind(command, 0) == 0 ? first : command;
}

std::optional<int> RunningProcess(const std::string& name) {
    for (const int pid : ProcessIds()) {
        if (ProcessName(pid) == name)
            return pid;
    }
    return std::nullopt;
}

} // namespace kxr
