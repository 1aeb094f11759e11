// Full runs of kxr-check as a production line makes them, the wall time of each (from starting
// the program to its end, so its start-up counts) set against the floor that its fixed waits
// alone cost, and the program's peak memory (VmHWM, as wait4 reports it when it ends).
//
// 1. One keyboard: the search over 4 ports with the keyboard on the last (the others silent),
//    the four identity queries and three commands. Floor: 200 ms for each port probed, 200 ms
//    for each query, and the replies' own time (the keyboard's delay, once per command).
// 2. A bench of 16 ports with k = 1, 4, 16 keyboards on the last k ports (the others silent),
//    each answering its commands after 0, 10, 20 or 30 ms (by its COM number). kxr-check --all
//    finds and checks them all in one run; its floor is one probe wait, the four queries' waits
//    and the slowest keyboard's command replies. Today, without --all, a script checks every
//    keyboard of the bench with a run per port (--port 1 to 16), whose floor is a probe wait
//    per port and, per keyboard, the queries' waits and its replies. Both are shown with the
//    identity queries alone ("found and identified") and with the three commands.
// 3. One keyboard among 16 ports, on the first or on the last the search tries: the search that
//    kxr-check makes without --all (one port after another) beside the parallel probe of --all,
//    which asks all 16 ports at once.
//
// 4. A test plan of 40 steps (17 keys' LEDs on and off, the buzzer, the joystick's side, pan
//    and tilt) against one keyboard answering every command after 0, 5 or 20 ms. The steps'
//    time, from the first step's write to the last step's reply as the run's transcript has
//    them, against its floor, the keyboard's own reply times: 40 times the delay, and as the
//    keyboard measured them (from the read that brought a command to the write of its reply
//    returning; on a busy machine its sleeps overshoot). The goal is at most 1.1 times the floor
//    plus 1 ms a step: a step ends as soon as its reply is complete and the next command goes
//    out at once.
//
// The ports are pseudo-terminals linked as COM numbers in a private links folder; the
// machine's real serial ports are left out.
#include "DataFile.h"
#include "FortySteps.h"
#include "LinksFolder.h"
#include "Pty.h"
#include "TimedKeyboard.h"

#include <kxr/ComDevicePath.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <atomic>
#include <fstream>
#include <map>
#include <thread>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kQueries = 4;
constexpr double kWaitMs = 200; // the probe's and each query's reply wait
const std::vector<std::string> kCommands = {"Led+Al", "Buzzer+", "Led-Al"};

struct Figures {
    double wallMs = -1;
    long peakKiB = 0;
    int status = -1;
};

// One run of the real program with `extra` arguments after --quiet, its output to /dev/null.
Figures RunCheck(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {KXR_CHECK_BINARY, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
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

// The median of `runs` measurements, by wall time.
Figures Median(int runs, const std::function<Figures()>& measure) {
    std::vector<Figures> all;
    for (int r = 0; r < runs; ++r)
        all.push_back(measure());
    std::sort(all.begin(), all.end(),
              [](const Figures& a, const Figures& b) { return a.wallMs < b.wallMs; });
    return all[all.size() / 2];
}

// COM1..COM`ports`, each a pseudo-terminal; a keyboard on each number `delayMs` gives a delay
// for, the other lines silent (but drained, so that nothing backs up on them).
class Bench {
public:
    Bench(int ports, const std::function<int(int number)>& delayMs) {
        for (int n = 1; n <= ports; ++n) {
            lines_.push_back(std::make_unique<Pty>());
            links_.LinkCom(n, lines_.back()->SlavePath());
            TimedKeyboard::Answers answers;
            const int delay = delayMs(n);
            if (delay >= 0) {
                const std::chrono::milliseconds after(delay);
                answers = {{"[Status?]", {{after, "[Ready]"}}},
                           {"[Model?]", {{after, "[Model=KXR38]"}}},
                           {"[Firmware?]", {{after, "[Firmware=1.00]"}}},
                           {"[Date?]", {{after, "[Date=2026-01-15]"}}},
                           {"[SerialNo?]", {{after, "[SerialNo=A" + std::to_string(n) + "]"}}}};
                for (const std::string& command : kCommands)
                    answers["[" + command + "]"] = {{after, "[Ok]"}};
            }
            keyboards_.push_back(std::make_unique<TimedKeyboard>(*lines_.back(), answers));
        }
    }

private:
    LinksFolder links_;
    std::vector<std::unique_ptr<Pty>> lines_;
    std::vector<std::unique_ptr<TimedKeyboard>> keyboards_;
};

constexpr int kNone = -1;

void OneKeyboard(int runs) {
    constexpr int kPorts = 4;
    std::printf("1. kxr-check: search over %d ports (keyboard on the last), %d queries, %zu "
                "commands; %d runs each, median\n",
                kPorts, kQueries, kCommands.size(), runs);
    std::printf("%9s %10s %10s %10s %8s %10s %7s\n", "reply ms", "wall ms", "floor ms", "over ms",
                "ratio", "peak KiB", "status");
    for (int delay : {0, 20, 100}) {
        const Bench bench(kPorts, [delay](int n) { return n == kPorts ? delay : kNone; });
        const Figures f = Median(runs, [] { return RunCheck(kCommands); });
        const double floor = kWaitMs * kPorts + kWaitMs * kQueries +
                             static_cast<double>(delay) * static_cast<double>(kCommands.size());
        if (f.wallMs < 0) {
            std::printf("%9d   kxr-check did not start\n", delay);
            continue;
        }
        std::printf("%9d %10.1f %10.1f %10.1f %8.3f %10ld %7d\n", delay, f.wallMs, floor,
                    f.wallMs - floor, f.wallMs / floor, f.peakKiB, f.status);
    }
}

void BenchOfKeyboards(int runs, DataFile& data) {
    constexpr int kPorts = 16;
    const auto delayOf = [](int n) { return 10 * (n % 4); };
    std::printf("\n2. A bench of %d ports, k keyboards on the last k (replies after 0-30 ms), "
                "the others silent; %d runs each, median.\n"
                "   --all: one run; one by one: kxr-check --port N for N = 1..%d, as a script "
                "checks every keyboard today\n",
                kPorts, runs, kPorts);
    std::printf("%3s %9s | %9s %9s %6s %9s | %10s %10s %6s | %7s %6s\n", "k", "commands",
                "--all ms", "floor ms", "ratio", "peak KiB", "1-by-1 ms", "floor ms", "ratio",
                "speedup", "status");
    for (int k : {1, 4, 16}) {
        const int first = kPorts - k + 1;
        const Bench bench(kPorts, [&](int n) { return n >= first ? delayOf(n) : kNone; });
        int slowest = 0;
        int replies = 0; // every keyboard's delays, summed
        for (int n = first; n <= kPorts; ++n) {
            slowest = std::max(slowest, delayOf(n));
            replies += delayOf(n);
        }
        for (const bool commands : {false, true}) {
            const std::vector<std::string> sent = commands ? kCommands : std::vector<std::string>{};
            const double perCommand = commands ? static_cast<double>(kCommands.size()) : 0;
            std::vector<std::string> all = {"--all"};
            all.insert(all.end(), sent.begin(), sent.end());
            const Figures together = Median(runs, [&] { return RunCheck(all); });
            const Figures oneByOne = Median(runs, [&] {
                Figures sum;
                sum.wallMs = 0;
                sum.status = 0;
                for (int n = 1; n <= kPorts; ++n) {
                    std::vector<std::string> args = {"--port", std::to_string(n)};
                    args.insert(args.end(), sent.begin(), sent.end());
                    const Figures f = RunCheck(args);
                    sum.wallMs += f.wallMs;
                    sum.peakKiB = std::max(sum.peakKiB, f.peakKiB);
                }
                return sum;
            });
            const double floorAll =
                kWaitMs + kWaitMs * kQueries + perCommand * static_cast<double>(slowest);
            const double floorOneByOne = kWaitMs * kPorts + kWaitMs * kQueries * k +
                                         perCommand * static_cast<double>(replies);
            const std::string shown = commands ? "3" : "none";
            data.Row({std::to_string(k), shown, "--all", DataFile::Number(together.wallMs),
                      DataFile::Number(floorAll)});
            data.Row({std::to_string(k), shown, "one by one", DataFile::Number(oneByOne.wallMs),
                      DataFile::Number(floorOneByOne)});
            std::printf("%3d %9s | %9.1f %9.1f %6.3f %9ld | %10.1f %10.1f %6.3f | %7.2f %6d\n", k,
                        commands ? "3" : "none", together.wallMs, floorAll,
                        together.wallMs / floorAll, together.peakKiB, oneByOne.wallMs,
                        floorOneByOne, oneByOne.wallMs / floorOneByOne,
                        oneByOne.wallMs / together.wallMs, together.status);
        }
    }
}

void SearchOrParallelProbe(int runs) {
    constexpr int kPorts = 16;
    // The search tries the ports in the order of their names: COM1, COM10 to COM16, COM2 to COM9.
    std::vector<std::string> names;
    for (int n = 1; n <= kPorts; ++n)
        names.push_back(kxr::ComName(n));
    std::sort(names.begin(), names.end());
    std::printf("\n3. One keyboard among %d ports, identity only: the search without --all (one "
                "port after another,\n   in the order of their names) beside the parallel probe "
                "of --all (every port at once); %d runs each, median\n",
                kPorts, runs);
    std::printf("%17s | %10s %10s %6s | %10s %10s %6s\n", "keyboard", "search ms", "floor ms",
                "ratio", "--all ms", "floor ms", "ratio");
    for (const std::string& at : {names.front(), names.back()}) {
        const int number = std::stoi(at.substr(3));
        const auto tried = std::find(names.begin(), names.end(), at) - names.begin() + 1;
        const Bench bench(kPorts, [number](int n) { return n == number ? 0 : kNone; });
        const Figures search = Median(runs, [] { return RunCheck({}); });
        const Figures parallel = Median(runs, [] { return RunCheck({"--all"}); });
        const double floorSearch = kWaitMs * static_cast<double>(tried) + kWaitMs * kQueries;
        const double floorParallel = kWaitMs + kWaitMs * kQueries;
        std::printf("%5s (%2ld. tried) | %10.1f %10.1f %6.3f | %10.1f %10.1f %6.3f\n", at.c_str(),
                    static_cast<long>(tried), search.wallMs, floorSearch,
                    search.wallMs / floorSearch, parallel.wallMs, floorParallel,
                    parallel.wallMs / floorParallel);
    }
}

// A keyboard that answers every frame it knows after `delay`, and keeps, for the frames it is
// told to time, how long each took from the read that brought it to its answer written.
class MeasuredKeyboard {
public:
    MeasuredKeyboard(Pty& line, std::map<std::string, std::string> answers,
                     std::chrono::milliseconds delay, std::vector<std::string> timed)
        : line_(line), answers_(std::move(answers)), delay_(delay), timed_(std::move(timed)),
          thread_([this] { Run(); }) {}
    ~MeasuredKeyboard() {
        stop_ = true;
        thread_.join();
    }
    // The timed frames' reply times, summed, in milliseconds; and how many there were.
    double TimedMs() const { return timedMs_; }
    int Timed() const { return timedCount_; }
    void Reset() {
        timedMs_ = 0;
        timedCount_ = 0;
    }

private:
    void Run() {
        std::string pending;
        while (!stop_) {
            if (!line_.WaitRead(pending, std::chrono::milliseconds(5)))
                continue;
            const auto read = std::chrono::steady_clock::now();
            for (auto open = pending.find('['); open != std::string::npos;
                 open = pending.find('[')) {
                const auto close = pending.find(']', open);
                if (close == std::string::npos)
                    break;
                const std::string frame = pending.substr(open, close - open + 1);
                pending.erase(0, close + 1);
                const auto it = answers_.find(frame);
                if (it == answers_.end())
                    continue;
                std::this_thread::sleep_for(delay_);
                line_.Write(it->second);
                if (std::find(timed_.begin(), timed_.end(), frame) != timed_.end()) {
                    timedMs_ += std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - read)
                                    .count();
                    ++timedCount_;
                }
            }
        }
    }

    Pty& line_;
    const std::map<std::string, std::string> answers_;
    const std::chrono::milliseconds delay_;
    const std::vector<std::string> timed_;
    std::atomic<double> timedMs_{0};
    std::atomic<int> timedCount_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// "+00:00:01.307" of a transcript line, in milliseconds.
double SinceStartMs(const std::string& line) {
    const auto at = line.find(" +");
    if (at == std::string::npos)
        return -1;
    int h = 0, m = 0;
    double sec = 0;
    if (std::sscanf(line.c_str() + at + 2, "%d:%d:%lf", &h, &m, &sec) != 3)
        return -1;
    return (h * 60.0 + m) * 60000.0 + sec * 1000.0;
}

void PlanSteps(int runs) {
    const std::vector<std::string> commands = FortySteps::Commands();
    const std::string folder = "/tmp/kxr-bench-plan-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
    const std::string plan = folder + "/plan.toml";
    {
        std::ofstream(plan) << FortySteps::PlanText();
    }
    const std::string transcript = folder + "/traffic.txt";
    std::printf("\n4. A plan of %zu steps (LEDs on and off, buzzer, joystick) against one keyboard "
                "answering after 0, 5 or 20 ms;\n   the steps' time from the first step's write to "
                "the last step's reply (the transcript's); %d runs each, median\n",
                commands.size(), runs);
    std::printf("%9s %10s %10s %12s %10s %10s %8s %7s\n", "reply ms", "steps ms", "floor ms",
                "measured ms", "goal ms", "over/step", "ratio", "status");
    for (const int delay : {0, 5, 20}) {
        LinksFolder links;
        Pty line;
        links.LinkCom(1, line.SlavePath());
        std::map<std::string, std::string> answers = {{"[Status?]", "[Ready]"},
                                                      {"[Model?]", "[Model=KXR38]"},
                                                      {"[Firmware?]", "[Firmware=1.00]"},
                                                      {"[Date?]", "[Date=2026-01-15]"},
                                                      {"[SerialNo?]", "[SerialNo=A0042]"}};
        for (const std::string& command : commands)
            answers[command] = "[Ok]";
        MeasuredKeyboard keyboard(line, answers, std::chrono::milliseconds(delay), commands);
        std::vector<std::pair<double, double>> times; // steps, measured floor
        int status = -1;
        for (int r = 0; r < runs; ++r) {
            keyboard.Reset();
            status = RunCheck({"--plan", plan, "--transcript", transcript}).status;
            std::ifstream in(transcript);
            double first = -1, last = -1;
            for (std::string text; std::getline(in, text);) {
                if (first < 0 && text.find("-> COM1 " + commands.front()) != std::string::npos)
                    first = SinceStartMs(text);
                if (first >= 0 && text.find(" <- COM1 ") != std::string::npos)
                    last = SinceStartMs(text);
            }
            if (first >= 0 && last >= first && keyboard.Timed() == static_cast<int>(commands.size()))
                times.emplace_back(last - first, keyboard.TimedMs());
        }
        const double steps = static_cast<double>(commands.size());
        const double floor = static_cast<double>(delay) * steps;
        if (times.empty()) {
            std::printf("%9d   no steps measured (status %d)\n", delay, status);
            continue;
        }
        std::sort(times.begin(), times.end());
        const auto [took, measured] = times[times.size() / 2];
        const double goal = 1.1 * measured + steps;
        char ratio[16] = "-";
        if (measured > 0)
            std::snprintf(ratio, sizeof ratio, "%.3f", took / measured);
        std::printf("%9d %10.1f %10.1f %12.1f %10.1f %10.2f %8s %7d\n", delay, took, floor,
                    measured, goal, (took - measured) / steps, ratio, status);
    }
    std::remove(plan.c_str());
    std::remove(transcript.c_str());
    ::rmdir(folder.c_str());
}

} // namespace

// kxr-bench-check [runs] [--data FILE] [--plan-only]: with --data, the figures of the bench of
// 16 ports (2.) also go to FILE, for the plot of the bench against its floor; --plan-only runs
// the plan of 40 steps (4.) alone.
int main(int argc, char** argv) {
    int runs = 5;
    std::string dataPath;
    bool planOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--data" && i + 1 < argc)
            dataPath = argv[++i];
        else if (std::string(argv[i]) == "--plan-only")
            planOnly = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    if (planOnly) {
        PlanSteps(runs);
        return 0;
    }
    DataFile data(dataPath, "kxr-bench-check: a bench of 16 ports, median wall times",
                  {"keyboards", "commands", "way", "ms", "floor_ms"});
    OneKeyboard(runs);
    BenchOfKeyboards(std::max(1, runs / 2 + 1), data);
    SearchOrParallelProbe(runs);
    PlanSteps(runs);
    return 0;
}
