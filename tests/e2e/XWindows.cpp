/*
 * Each action on the X display is one short run of xdotool, judged by its exit status. Find
 * repeats a search until a window shows, its owner ends or time runs out; the id it returns is
 * what Click takes, and NoWindow explains an empty one.
 */
#include "XWindows.h"

#include <fstream>
#include <iterator>

using namespace std::chrono_literals;

namespace x_windows {

bool Xdotool(const std::vector<std::string>& args, std::string* output) {
    ChildProcess run("/usr/bin/xdotool", args);
    const bool ok = run.WaitForExit(10s) == 0;
    if (output)
        *output = run.Output();
    return ok;
}

std::string Find(const std::string& pattern, ChildProcess& owner,
                 std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::string out;
        // A search prints one id per line, so "4194311\n4194320\n" gives "4194311".
        if (Xdotool({"search", "--name", pattern}, &out))
            return out.substr(0, out.find('\n'));
        if (!owner.Running())
            return {};
        // xdotool asks X once and returns; look again a moment later.
        owner.Gather(200ms);
    }
    return {};
}

std::string NoWindow(ChildProcess& owner, const std::string& log) {
    std::string text = "no window: ";
    // Waiting zero milliseconds only asks for the status; a negative one means still running.
    const int status = owner.WaitForExit(std::chrono::milliseconds(0));
    text += status < 0 ? "the program still runs" : "the program ended with status " +
                                                          std::to_string(status);
    std::string written = owner.Output() + owner.ErrorOutput();
    if (!log.empty()) {
        std::ifstream file(log);
        written.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return text + "; it wrote: '" + written + "'";
}

bool Click(const std::string& window, int x, int y, int button) {
    // The click names no window, so it lands on whatever lies under the pointer once moved.
    return Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y),
                    "click", std::to_string(button)});
}

} // namespace x_windows
