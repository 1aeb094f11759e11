// kxr-check --station as a production line uses it: `units` keyboards (100 by default) plugged
// one after another, each answering every frame after 5 ms, each tested with the plan of 40
// steps of kxr-bench-check (FortySteps.h), on each engine of the results store (a SQLite file;
// a PostgreSQL server of the bench's own that syncs its writes as a production server does).
// The station's standard output is a pipe; each line is timed as it arrives.
//
// - plug to verdict: from the keyboard's link appearing to the verdict's line ("PASS  A0001").
//   Its floor is what the keyboard and the protocol's fixed waits cost: the probe's and the four
//   identity queries' 200 ms waits, and the 40 steps' replies at 5 ms. Goal: at most 1.2 times
//   the floor plus 50 ms.
// - unplug to "Waiting": from the link's removal and the line's hang-up to "Waiting for a
//   keyboard...". Goal: at most 300 ms.
// - store: from the unit's result line ("Result: pass ...") to its verdict line, which the station
//   shows only once the store committed the unit.
//
// The ports are pseudo-terminals linked as COM numbers in a private links folder; the machine's
// real serial ports are left out.
#include "FortySteps.h"
#include "LinksFolder.h"
#include "PgServer.h"
#include "Pty.h"
#include "ScratchFolder.h"
#include "Spread.h"
#include "TimedKeyboard.h"

#include "KxrKeyboard.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kReplyDelay{5};
constexpr int kCom = 3;

// The station: the real program, its standard output read line by line as it comes.
class Station {
public:
    explicit Station(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> all = {KXR_CHECK_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Station() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // The time the next line that begins with `start` arrived; none after `limit` or when the
    // program's output ended.
    std::optional<Clock::time_point> Await(const std::string& start,
                                           std::chrono::milliseconds limit) {
        const Clock::time_point end = Clock::now() + limit;
        for (;;) {
            const auto newline = pending_.find('\n');
            if (newline != std::string::npos) {
                const std::string line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                if (line.rfind(start, 0) == 0)
                    return pendingSince_;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0 || out_ < 0)
                return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            pendingSince_ = Clock::now();
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // Ctrl+C, and its exit status.
    int Stop() {
        ::kill(pid_, SIGINT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    Clock::time_point pendingSince_{};
};

struct Figures {
    std::vector<double> plugToVerdict, unplugToWaiting, store;
    int failed = 0;
    int status = -1;
};

Figures Shift(int units, const std::string& results, const std::string& folder) {
    Figures figures;
    LinksFolder links;
    const std::string plan = folder + "/plan.toml";
    std::ofstream(plan) << FortySteps::PlanText();
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    Station station({"--station", "--plan", plan, "--results", results, "--station-id", "bench",
                     "--operator", "bench"});
    if (!station.Await("Waiting for a keyboard...", std::chrono::seconds(30))) {
        std::printf("  the station did not start\n");
        return figures;
    }
    for (int unit = 1; unit <= units; ++unit) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "A%04d", unit);
        const auto after = [](const std::string& reply) {
            return TimedKeyboard::Script{{kReplyDelay, reply}};
        };
        TimedKeyboard::Answers answers = {{"[Status?]", after("[Ready]")},
                                          {"[Model?]", after("[Model=KXR38]")},
                                          {"[Firmware?]", after("[Firmware=1.00]")},
                                          {"[Date?]", after("[Date=2026-01-15]")},
                                          {"[SerialNo?]", after(std::string("[SerialNo=") + serial + "]")}};
        for (const std::string& command : FortySteps::Commands())
            answers[command] = after("[Ok]");
        auto line = std::make_unique<Pty>();
        auto keyboard = std::make_unique<TimedKeyboard>(*line, answers);

        const Clock::time_point plugged = Clock::now();
        links.LinkCom(kCom, line->SlavePath());
        const auto result = station.Await("Result: ", std::chrono::seconds(30));
        const auto verdict = result ? station.Await(std::string("PASS  ") + serial, std::chrono::seconds(30))
                                    : std::nullopt;
        if (!verdict || !station.Await("Unplug the keyboard", std::chrono::seconds(30))) {
            ++figures.failed;
            std::printf("  unit %s: no verdict PASS\n", serial);
            break;
        }
        figures.plugToVerdict.push_back(Ms(*verdict - plugged));
        figures.store.push_back(Ms(*verdict - *result));

        const Clock::time_point unplugged = Clock::now();
        links.Unlink("com" + std::to_string(kCom));
        keyboard.reset();
        line.reset(); // the master side closed: the line hangs up, as a cable pulled
        const auto waiting = station.Await("Waiting for a keyboard...", std::chrono::seconds(30));
        if (!waiting) {
            ++figures.failed;
            std::printf("  unit %s: no \"Waiting\" after it was unplugged\n", serial);
            break;
        }
        figures.unplugToWaiting.push_back(Ms(*waiting - unplugged));
    }
    figures.status = station.Stop();
    return figures;
}

void Print(const char* engine, const Figures& f) {
    const double floor = KxrKeyboard::ReplyWaitMs * 5.0 +
                         static_cast<double>(kReplyDelay.count()) *
                             static_cast<double>(FortySteps::Commands().size());
    const double goal = 1.2 * floor + 50;
    const Spread verdict = SpreadOf(f.plugToVerdict), waiting = SpreadOf(f.unplugToWaiting),
                 store = SpreadOf(f.store);
    std::printf("%-10s %5zu  %8.1f %8.1f %8.1f %8.1f %8.1f  %8.1f %8.1f %8.1f  %7.1f %7.1f %7.1f  %d\n",
                engine, f.plugToVerdict.size(), floor, goal, verdict.median, verdict.p90,
                verdict.max, waiting.median, waiting.p90, waiting.max, store.median, store.p90,
                store.max, f.status);
}

} // namespace

// kxr-bench-station [units] [--sqlite-only]
int main(int argc, char** argv) {
    int units = 100;
    bool postgres = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sqlite-only")
            postgres = false;
        else
            units = std::max(1, std::atoi(argv[i]));
    }
    std::printf("kxr-check --station: %d units, each answering every frame after %lld ms, the plan "
                "of %zu steps;\ntimes in ms (median, 90th percentile, max); floor: the probe's and "
                "4 queries' %d ms waits and the steps' replies; goal 1.2 x floor + 50\n\n",
                units, static_cast<long long>(kReplyDelay.count()), FortySteps::Commands().size(),
                KxrKeyboard::ReplyWaitMs);
    std::printf("%-10s %5s  %8s %8s %8s %8s %8s  %8s %8s %8s  %7s %7s %7s  %s\n", "engine",
                "units", "floor", "goal", "verdict", "p90", "max", "waiting", "p90", "max",
                "store", "p90", "max", "exit");
    {
        ScratchFolder folder("kxr-bench-station");
        Print("SQLite", Shift(units, folder.Path() + "/results.sqlite", folder.Path()));
    }
    if (postgres) {
        ScratchFolder folder("kxr-bench-station");
        PgServer server(true);
        Print("PostgreSQL", Shift(units, server.Uri(server.NewDatabase()), folder.Path()));
    }
    return 0;
}
