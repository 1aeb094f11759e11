// A full run of kxr-check as a production line makes it: the search over k = 4 ports with the
// keyboard on the last (the others silent), the four identity queries and three commands. The
// wall time (from starting the program to its end, so its start-up counts) is set against the
// floor that the fixed waits alone cost: 200 ms for each port probed, 200 ms for each query,
// and the replies' own time (the keyboard's delay, once for each command). The ratio shows what
// starting, listing, opening and reading add. Peak memory is the program's high-water resident
// size (VmHWM), as wait4 reports it when the program ends.
//
// The ports are pseudo-terminals linked as COM1..COM4 in a private links folder; the machine's
// real serial ports are left out.
#include "LinksFolder.h"
#include "Pty.h"
#include "TimedKeyboard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kPorts = 4;
constexpr int kQueries = 4;
const std::vector<std::string> kCommands = {"Led+Al", "Buzzer+", "Led-Al"};

struct Figures {
    double wallMs = -1;
    long peakKiB = 0;
    int status = -1;
};

// One run of the real program, its output to /dev/null.
Figures RunCheck() {
    std::vector<std::string> args = {KXR_CHECK_BINARY, "--quiet"};
    args.insert(args.end(), kCommands.begin(), kCommands.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    Figures figures;
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return figures;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    figures.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    figures.peakKiB = usage.ru_maxrss;
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return figures;
}

// `runs` checks with the keyboard answering after `delayMs`; the median run.
Figures Median(int runs, int delayMs) {
    LinksFolder links;
    std::vector<std::unique_ptr<Pty>> lines;
    std::vector<std::unique_ptr<TimedKeyboard>> keyboards;
    for (int n = 1; n <= kPorts; ++n) {
        lines.push_back(std::make_unique<Pty>());
        links.LinkCom(n, lines.back()->SlavePath());
        TimedKeyboard::Answers answers;
        if (n == kPorts) {
            const std::chrono::milliseconds delay(delayMs);
            answers = {{"[Status?]", {{delay, "[Ready]"}}},
                       {"[Model?]", {{delay, "[Model=KXR38]"}}},
                       {"[Firmware?]", {{delay, "[Firmware=1.00]"}}},
                       {"[Date?]", {{delay, "[Date=2026-01-15]"}}},
                       {"[SerialNo?]", {{delay, "[SerialNo=SIM00001]"}}}};
            for (const std::string& command : kCommands)
                answers["[" + command + "]"] = {{delay, "[Ok]"}};
        }
        // The silent lines are drained too, so that nothing backs up on them.
        keyboards.push_back(std::make_unique<TimedKeyboard>(*lines.back(), answers));
    }
    std::vector<Figures> all;
    for (int r = 0; r < runs; ++r)
        all.push_back(RunCheck());
    std::sort(all.begin(), all.end(),
              [](const Figures& a, const Figures& b) { return a.wallMs < b.wallMs; });
    return all[all.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("kxr-check: search over %d ports (keyboard on the last), %d queries, %zu "
                "commands; %d runs each, median\n",
                kPorts, kQueries, kCommands.size(), runs);
    std::printf("%9s %10s %10s %10s %8s %10s %7s\n", "reply ms", "wall ms", "floor ms", "over ms",
                "ratio", "peak KiB", "status");
    for (int delay : {0, 20, 100}) {
        const Figures f = Median(runs, delay);
        const double floor = 200.0 * kPorts + 200.0 * kQueries +
                             static_cast<double>(delay) * static_cast<double>(kCommands.size());
        if (f.wallMs < 0) {
            std::printf("%9d   kxr-check did not start\n", delay);
            continue;
        }
        std::printf("%9d %10.1f %10.1f %10.1f %8.3f %10ld %7d\n", delay, f.wallMs, floor,
                    f.wallMs - floor, f.wallMs / floor, f.peakKiB, f.status);
    }
    return 0;
}
