#include "SavedRecord.h"

#include "SavedTraffic.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <poll.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void Pause(int ms) {
    ::poll(nullptr, 0, ms);
}

// Runs xdotool with `arguments`; its first line of output.
std::string Xdotool(const std::string& arguments, bool* ok = nullptr) {
    std::string out;
    if (FILE* pipe = ::popen(("xdotool " + arguments + " 2>/dev/null").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, pipe))
            out += buf;
        const int status = ::pclose(pipe);
        if (ok)
            *ok = status == 0;
    }
    return out.substr(0, out.find('\n'));
}

// The id of a window named `name`, waited for at most `limitMs`; "" when none came.
std::string WaitWindow(const std::string& name, int limitMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Clock::now() < end) {
        const std::string id = Xdotool("search --onlyvisible --name '" + name + "'");
        if (!id.empty())
            return id;
        Pause(100);
    }
    return "";
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

RecordCheck SaveAndCheckRecord(const std::string& windowName, int logX, int logY,
                               const fs::path& folder, const std::string& name, bool windowsPath,
                               const std::string& flood) {
    RecordCheck check;
    const fs::path file = folder / (name + ".txt");
    const std::string window = WaitWindow(windowName, 5000);
    if (window.empty()) {
        check.failure = "no window named " + windowName;
        return check;
    }
    // The menu opens at the pointer and takes the keyboard: its last entry is the one that
    // saves ("Save traffic as..."). A press that found the window busy is not lost, but a
    // menu it opened late may miss the keys: tried again after Escape.
    std::string dialog;
    for (int attempt = 0; attempt < 3 && dialog.empty(); ++attempt) {
        Xdotool("mousemove --window " + window + " " + std::to_string(logX) + " " +
                std::to_string(logY) + " click 3");
        Pause(500);
        Xdotool("key Up Return");
        dialog = WaitWindow("^Save traffic as", 10000);
        if (dialog.empty())
            Xdotool("key Escape");
    }
    if (dialog.empty()) {
        check.failure = "no save dialog";
        return check;
    }
    // Without a window manager the keyboard follows the pointer. The file name field has the
    // keyboard in the dialog: its text replaced by the path, without the extension the dialog
    // adds.
    Xdotool("mousemove --window " + dialog + " 20 5");
    Pause(300);
    std::string path = (folder / name).string();
    if (windowsPath) {
        for (char& c : path)
            c = c == '/' ? '\\' : c;
        path = "Z:" + path;
    }
    Xdotool("key --delay 50 Home shift+End");
    Xdotool("type --delay 10 '" + path + "'");
    Xdotool("key Return");
    // Written once the dialog has gone and the file has stopped growing.
    const auto end = Clock::now() + std::chrono::seconds(30);
    std::uintmax_t size = 0;
    int steady = 0;
    while (Clock::now() < end && steady < 3) {
        Pause(100);
        std::error_code error;
        const std::uintmax_t now = fs::file_size(file, error);
        const bool gone = Xdotool("search --onlyvisible --name '^Save traffic as'").empty();
        steady = !error && gone && now == size ? steady + 1 : 0;
        size = error ? 0 : now;
    }
    if (steady < 3) {
        check.failure = fs::exists(file) ? "the saved record kept changing" : "no record saved";
        return check;
    }
    check.saved = true;
    const SavedTraffic saved = ReadSavedTraffic(Contents(file));
    if (saved.badLine) {
        check.failure = "the saved record's line " + *saved.badLine;
        return check;
    }
    if (saved.dropped) {
        check.failure = "the record dropped entries: " + *saved.dropped;
        return check;
    }
    std::string received;
    for (const SavedEntry& entry : saved.entries) {
        if (!entry.sent) {
            received += entry.bytes;
            ++check.blocks;
        }
    }
    // Before the flood only the search's replies came.
    check.intact = received.size() >= flood.size() && received.size() - flood.size() < 1024 &&
                   received.compare(received.size() - flood.size(), flood.size(), flood) == 0;
    if (!check.intact)
        check.failure = "the record's received bytes are not the flood: " +
                        std::to_string(received.size()) + " bytes for " +
                        std::to_string(flood.size());
    fs::remove(file);
    return check;
}
