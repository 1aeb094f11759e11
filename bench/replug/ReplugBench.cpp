// The keyboard pulled and plugged back while the console waits for it, as a technician does
// between two keyboards, and what the waiting costs.
//
// 1. Replugs (the console's window in this process, as in the discovery benchmark): the
//    keyboard on COM2 (COM1 is there and silent all along) is pulled (the other end of its
//    line closes and its link goes), the console says "KXR lost on COMn", and after a pause of
//    0 to 1 s (any moment of the console's wait, from a fixed seed) a keyboard is plugged: on
//    the same number every other time, on a number not used before otherwise. Measured from
//    the plug (its link made) to the first [Status?] that reaches the keyboard, and to
//    "KXR found on COMn" in the status label: median, 90th percentile and maximum.
// 2. Wake-ups (the console program kxr-vcom-test in a process of its own, offscreen): how often
//    its main thread, the user-interface thread, gave up the processor in 30 s (the voluntary
//    context switches in /proc/<pid>/task/<pid>/status: each is one wait that something ended,
//    a poll that returned), while connected to the keyboard and while the keyboard is away;
//    beside it the same summed over all of its threads.
//
// Pseudo-terminals linked as COM numbers in a links folder of the benchmark's own; the machine's
// own ports are left out.
#include "ChildProcess.h"
#include "FrameScanner.h"
#include "KeyboardPeer.h"
#include "LinePeer.h"
#include "LinksFolder.h"
#include "Pty.h"
#include "Spread.h"
#include "UiDriver.h"
#include "Unit1.h"

#include <kxr/Application.h>
#include <kxr/Label.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kxr;
using Clock = std::chrono::steady_clock;

namespace {

// A keyboard that answers [Status?] with [Ready] and notes when the first [Status?] came.
class StampedKeyboard : public LinePeer {
public:
    explicit StampedKeyboard(Pty& pty) : LinePeer(pty) { Start(); }
    ~StampedKeyboard() override { Stop(); }

    std::optional<Clock::time_point> FirstProbe() {
        std::lock_guard lock(mutex_);
        return firstProbe_;
    }

protected:
    std::vector<Write> Answer(const std::string& received) override {
        std::vector<Write> play;
        frames_.Scan(received, [&](const std::string& frame) {
            if (frame != "[Status?]")
                return;
            if (!firstProbe_)
                firstProbe_ = Clock::now();
            play.push_back({std::chrono::milliseconds(0), "[Ready]"});
        });
        return play;
    }
    void Cleared() override { frames_.Reset(); }

private:
    FrameScanner frames_;
    std::optional<Clock::time_point> firstProbe_;
};

// A keyboard on a line of its own, linked as COM `number`.
struct Keyboard {
    Keyboard(LinksFolder& links, int number) : links(links), number(number) {
        keyboard = std::make_unique<StampedKeyboard>(pty);
        links.LinkCom(number, pty.SlavePath());
        plugged = Clock::now();
    }
    // Pulled: the line's other end closes and the link goes, as when a USB cable is pulled.
    void Pull() {
        keyboard->Stop();
        pty.CloseMaster();
        pty.CloseSlave();
        links.Unlink("com" + std::to_string(number));
    }

    LinksFolder& links;
    int number;
    Pty pty;
    std::unique_ptr<StampedKeyboard> keyboard;
    Clock::time_point plugged;
};

void Replugs(int replugs) {
    LinksFolder links;
    Pty silentLine;
    KeyboardPeer silent(silentLine, {});
    links.LinkCom(1, silentLine.SlavePath());
    auto keyboard = std::make_unique<Keyboard>(links, 2);

    UiDriver& ui = UiDriver::Get();
    TForm1 form;
    form.Show();
    const auto status = [&form] { return form.Label1->Caption(); };
    if (!ui.PumpUntil([&] { return status() == "KXR found on COM2"; }, 20000)) {
        std::printf("the keyboard was not found at start (status \"%s\")\n", status().c_str());
        return;
    }

    std::mt19937 random(29);
    std::uniform_int_distribution<int> pause(0, 1000);
    std::vector<double> probe[2], found[2]; // [0] the same number, [1] a new one
    int nextNew = 3;
    int missed = 0;
    for (int i = 0; i < replugs; ++i) {
        const int lost = keyboard->number;
        keyboard->Pull();
        if (!ui.PumpUntil([&] { return status() == "KXR lost on COM" + std::to_string(lost); },
                          5000)) {
            std::printf("replug %d: the loss was not noticed (status \"%s\")\n", i,
                        status().c_str());
            return;
        }
        keyboard.reset();
        ui.PumpFor(pause(random));
        const bool fresh = i % 2 == 1;
        const int number = fresh ? nextNew++ : lost;
        keyboard = std::make_unique<Keyboard>(links, number);
        const std::string want = "KXR found on COM" + std::to_string(number);
        if (!ui.PumpUntil([&] { return status() == want; }, 20000)) {
            ++missed;
            std::printf("replug %d: not found on COM%d within 20 s (status \"%s\")\n", i, number,
                        status().c_str());
            continue;
        }
        const Clock::time_point foundAt = Clock::now();
        const std::optional<Clock::time_point> probed = keyboard->keyboard->FirstProbe();
        probe[fresh].push_back(probed ? Ms(*probed - keyboard->plugged) : -1);
        found[fresh].push_back(Ms(foundAt - keyboard->plugged));
    }

    std::printf("Replugs: %d (%d on the same number, %d on a new one), %d not found\n", replugs,
                static_cast<int>(probe[0].size()), static_cast<int>(probe[1].size()), missed);
    std::printf("%-28s %10s %10s %10s\n", "ms from the plug", "median", "p90", "max");
    const char* kinds[2] = {"same number", "new number"};
    for (int fresh = 0; fresh < 2; ++fresh) {
        const Spread p = SpreadOf(probe[fresh]);
        const Spread f = SpreadOf(found[fresh]);
        std::printf("%-28s %10.0f %10.0f %10.0f\n", (std::string("probe, ") + kinds[fresh]).c_str(),
                    p.median, p.p90, p.max);
        std::printf("%-28s %10.0f %10.0f %10.0f\n", (std::string("found, ") + kinds[fresh]).c_str(),
                    f.median, f.p90, f.max);
    }
    std::vector<double> allProbe = probe[0], allFound = found[0];
    allProbe.insert(allProbe.end(), probe[1].begin(), probe[1].end());
    allFound.insert(allFound.end(), found[1].begin(), found[1].end());
    const Spread p = SpreadOf(allProbe);
    const Spread f = SpreadOf(allFound);
    std::printf("%-28s %10.0f %10.0f %10.0f\n", "probe, all", p.median, p.p90, p.max);
    std::printf("%-28s %10.0f %10.0f %10.0f\n", "found, all", f.median, f.p90, f.max);
}

// Voluntary context switches of one task of `pid`.
long long Switches(pid_t pid, const std::string& task) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + task + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atoll(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
    }
    return 0;
}

struct Count {
    long long main = 0;
    long long all = 0;
};

Count SwitchesOf(pid_t pid) {
    Count count;
    count.main = Switches(pid, std::to_string(pid));
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = ::opendir(tasks.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                count.all += Switches(pid, entry->d_name);
        }
        ::closedir(dir);
    }
    return count;
}

Count Over(pid_t pid, int seconds) {
    const Count before = SwitchesOf(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Count after = SwitchesOf(pid);
    return {after.main - before.main, after.all - before.all};
}

void WakeUps(int seconds) {
    LinksFolder links;
    Pty silentLine;
    KeyboardPeer silent(silentLine, {});
    links.LinkCom(1, silentLine.SlavePath());
    Keyboard keyboard(links, 2);
    // The environment of the links folder goes to the program with this process's.
    ChildProcess console(KXR_CONSOLE_BINARY, {});
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
    while (!keyboard.keyboard->FirstProbe() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!keyboard.keyboard->FirstProbe()) {
        std::printf("the console did not probe the keyboard: %s\n", console.Output().c_str());
        return;
    }
    // The reply wait, then the console settles.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Count connected = Over(console.Pid(), seconds);
    keyboard.Pull();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Count lost = Over(console.Pid(), seconds);
    std::printf("Wake-ups of the console in %d s (voluntary context switches; main thread, all "
                "threads)\n",
                seconds);
    std::printf("%-28s %10lld %10lld\n", "connected", connected.main, connected.all);
    std::printf("%-28s %10lld %10lld\n", "keyboard away", lost.main, lost.all);
    if (!console.Running())
        std::printf("the console ended on the way: %s\n", console.Output().c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize(argc, argv);
    const int replugs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 50;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    Replugs(replugs);
    std::printf("\n");
    WakeUps(seconds);
    return 0;
}
