// Side-by-side flood benchmark: the same keyboard floods whole programs, one after another,
// each on a pseudo-terminal of its own with its window on the display: the Qt console, the
// Windows console under Wine, and CuteCom (a Qt 5 serial terminal) where it is installed.
// Prints, per pattern and block size, each program's processor seconds per megabyte received
// and megabytes per second absorbed, their ratios, and each program's peak memory. After each
// run a console saves its session record through its log's menu, and the record is read back:
// every byte of the flood must be in it, in order (CuteCom is not checked).
//
// Usage: kxr-bench-peers [--console PATH|none] [--wine-exe PATH] [--wine LOADER]
//                        [--cutecom PATH|none] [--bytes N] [--bytes-1 N] [--bytes-wine N]
//                        [--blocks 1,16,...]
//                        [--patterns frames,letters,...] [--com N] [--settle MS] [--stall S]
//                        [--data FILE] [--no-record-check]
// Meant to be started by bench/peers/side-by-side.sh, which gives it a display, a links folder
// and a Wine prefix that maps COM<com> to the link.
#include "ComLink.h"
#include "ConsolePlaces.h"
#include "DataFile.h"
#include "FloodPatterns.h"
#include "FloodWriter.h"
#include "PeerProcess.h"
#include "PortMap_linux.h"
#include "SavedRecord.h"
#include "SearchAnswerer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::string console;
    std::string wineExe;
    std::string wine = "/usr/lib/wine/wine64";
    std::string cutecom;
    std::string shim;
    std::size_t bytes = 2000000;
    std::size_t bytesOneByte = 500000;
    // The Windows console under Wine takes 10-35 s of processor time per MB of frames here, and
    // near 200 s per MB of unbroken letters: 2 MB at every block size would take it an hour.
    std::size_t bytesWine = 1000000;
    std::vector<std::size_t> blocks = {1, 16, 64, 512, 4096};
    std::vector<std::string> patterns;
    int com = 21;
    int settleMs = 1000;
    int stallSeconds = 5;
    // With --data FILE, every row also goes to FILE, for the plot (bench/plots.py).
    std::string data;
    // Whether a console's saved record is checked after each run.
    bool checkRecord = true;
    // With --behind R,...: a keyboard that sends at each rate (bytes a second; 0: as fast as the
    // line takes them) for kBehindSpan, in the pattern and block size below.
    std::vector<double> behindRates;
    std::string behindPattern = "mix";
    std::size_t behindBlock = 512;
};

enum class Peer { Qt, Wine, CuteCom };

// How far a program falls behind a keyboard that sends at a rate for kBehindSpan: what the
// keyboard sent, what of it the program had not taken when the span was over, and how long it
// took after that to take the rest and finish with it.
constexpr std::chrono::seconds kBehindSpan{10};
struct Behind {
    std::size_t sent = 0;
    std::size_t waiting = 0;
    double catchUpSeconds = 0;
};
const char* PeerName(Peer p) {
    switch (p) {
    case Peer::Qt:
        return "Qt";
    case Peer::Wine:
        return "Wine";
    case Peer::CuteCom:
        return "CuteCom";
    }
    return "";
}

struct Figures {
    bool ok = false;
    std::string failure;
    double cpuPerMb = 0;
    double serverPerMb = 0; // Wine's server, included in cpuPerMb
    double mbPerSecond = 0;
    long peakKb = -1;
    // A program that stopped taking bytes: how many it had read by then, and cpuPerMb over
    // those.
    std::size_t stuckAfter = 0;
    bool stillBusy = false; // read every byte, still busy with them when the wait ended
    // A console's saved record, checked after a run it finished; none for CuteCom.
    std::optional<RecordCheck> record;
    // The run of a keyboard that sends at a rate for kBehindSpan.
    std::optional<Behind> behind;
};

// What the record check found, in a word for the tables and the data file.
std::string RecordWord(const Figures& f) {
    if (!f.record)
        return "-";
    if (f.record->intact)
        return "intact";
    return f.record->saved ? "BROKEN" : "unchecked";
}

std::string SelfFolder() {
    char path[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? fs::path(std::string(path, static_cast<std::size_t>(n))).parent_path().string()
                 : ".";
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (const FloodPattern& p : FloodPatterns())
        o.patterns.push_back(p.name);
    o.console = SelfFolder() + "/kxr-vcom-test";
    o.shim = SelfFolder() + "/libkxr-pty-modem-lines.so";
    if (fs::exists("/usr/bin/cutecom"))
        o.cutecom = "/usr/bin/cutecom";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-record-check") {
            o.checkRecord = false;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kxr-bench-peers: %s needs a value\n", a.c_str());
            std::exit(2);
        }
        const std::string v = argv[++i];
        if (a == "--console")
            o.console = v == "none" ? "" : v;
        else if (a == "--wine-exe")
            o.wineExe = v;
        else if (a == "--wine")
            o.wine = v;
        else if (a == "--cutecom")
            o.cutecom = v == "none" ? "" : v;
        else if (a == "--shim")
            o.shim = v;
        else if (a == "--bytes")
            o.bytes = std::strtoul(v.c_str(), nullptr, 10);
        else if (a == "--bytes-wine")
            o.bytesWine = std::strtoul(v.c_str(), nullptr, 10);
        else if (a == "--bytes-1")
            o.bytesOneByte = std::strtoul(v.c_str(), nullptr, 10);
        else if (a == "--blocks") {
            o.blocks.clear();
            for (const std::string& b : Split(v))
                o.blocks.push_back(std::strtoul(b.c_str(), nullptr, 10));
        } else if (a == "--behind") {
            for (const std::string& rate : Split(v))
                o.behindRates.push_back(std::strtod(rate.c_str(), nullptr));
        } else if (a == "--behind-block") {
            o.behindBlock = std::strtoul(v.c_str(), nullptr, 10);
        } else if (a == "--patterns" || a == "--behind-pattern") {
            try {
                if (a == "--behind-pattern")
                    o.behindPattern = FloodPatternNames(v).at(0);
                else
                    o.patterns = v == "none" ? std::vector<std::string>{} : FloodPatternNames(v);
            } catch (const std::logic_error& e) {
                std::fprintf(stderr, "kxr-bench-peers: %s\n", e.what());
                std::exit(2);
            }
        }
        else if (a == "--com")
            o.com = std::atoi(v.c_str());
        else if (a == "--settle")
            o.settleMs = std::atoi(v.c_str());
        else if (a == "--stall")
            o.stallSeconds = std::atoi(v.c_str());
        else if (a == "--data")
            o.data = v;
        else {
            std::fprintf(stderr, "kxr-bench-peers: unknown option %s\n", a.c_str());
            std::exit(2);
        }
    }
    return o;
}

// Runs a command of the display's tools (xdotool); true when it succeeded.
bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// CuteCom's settings: one session on the line, 115200 8N1, no flow control, read and write,
// no reconnecting on its own.
void WriteCuteComSettings(const fs::path& home, const std::string& device) {
    fs::create_directories(home / ".config/CuteCom");
    std::ofstream conf(home / ".config/CuteCom/CuteCom5.conf");
    conf << "[sessions]\n"
         << "1\\BaudRate=115200\n1\\DataBits=8\n1\\Device=" << device << "\n"
         << "1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n"
         << "1\\autoReconnect=false\n1\\name=Default\nsize=1\n";
}

// QSerialPort 5 leaves a lock file LCK..pts_N behind when its program is killed.
void RemoveLockOf(const std::string& device, pid_t pid) {
    std::string name = device.substr(std::strlen("/dev/"));
    std::replace(name.begin(), name.end(), '/', '_');
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        const fs::path lock = fs::path(folder) / ("LCK.." + name);
        std::ifstream in(lock);
        long owner = 0;
        if (in >> owner && owner == pid) {
            in.close();
            fs::remove(lock);
        }
    }
}

// Waits until `fd` (inotify) reports an event, at most `limitMs`.
bool WaitOpened(int fd, int limitMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, limitMs) != 1)
        return false;
    char buf[4096];
    return ::read(fd, buf, sizeof buf) > 0;
}

// Waits until every byte written has been taken and the program's processor time stops rising
// (it may still be drawing): at most one tick over 300 ms. The end of the work is where that
// quiet began, not before `drained`; none when the program was still busy 60 s later or ended.
// `after` is the program's time at the last look.
std::optional<Clock::time_point> QuietAfter(const PeerProcess& program, const FloodWriter& writer,
                                            Clock::time_point drained, PeerProcess::Ticks& after) {
    after = program.CpuTicks();
    std::vector<std::pair<Clock::time_point, long>> samples = {{Clock::now(), after.Total()}};
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < limit && program.Running()) {
        ::poll(nullptr, 0, 50);
        after = program.CpuTicks();
        samples.emplace_back(Clock::now(), after.Total());
        for (const auto& [t, ticks] : samples)
            if (samples.back().first - t >= std::chrono::milliseconds(300) &&
                samples.back().second - ticks <= 1 && writer.Waiting() == 0) {
                // The latest sample that is 300 ms old: nothing happened since.
                auto start = std::find_if(samples.rbegin(), samples.rend(), [&](const auto& s) {
                    return samples.back().first - s.first >= std::chrono::milliseconds(300);
                });
                return std::max(drained, start->first);
            }
    }
    return std::nullopt;
}

// One program, started afresh on a line of its own, brought to where it reads the line, then
// flooded with `bytes` in writes of `block`: as fast as the line takes them (the CPU per MB
// run), or, with `behindRate` 0 or more, at that rate for kBehindSpan (how far it falls
// behind).
Figures Measure(const Options& o, Peer peer, const std::string& bytes, std::size_t block,
                const fs::path& scratch, double behindRate = -1) {
    Figures f;
    kxr::PortMap map = kxr::PortMap::Current();
    ComLink link(kxr::PortMap::LinksFolder(), o.com,
                 [&map](int n) { return map.DeviceFor(n).has_value(); });
    FloodWriter writer(link.MasterFd(), link.SlavePath());

    std::optional<SearchAnswerer> answerer;
    int watch = -1;
    std::map<std::string, std::string> env;
    std::vector<std::string> argv;
    std::string server;
    std::string windowName;
    if (peer == Peer::CuteCom) {
        const fs::path home = scratch / "cutecom";
        fs::remove_all(home);
        WriteCuteComSettings(home, link.SlavePath());
        env = {{"HOME", home.string()},
               {"XDG_CONFIG_HOME", (home / ".config").string()},
               {"LD_PRELOAD", o.shim}};
        argv = {o.cutecom};
        windowName = "^CuteCom";
        watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ::inotify_add_watch(watch, link.SlavePath().c_str(), IN_OPEN);
    } else {
        answerer.emplace(link.MasterFd());
        windowName = "^KXR Virtual Com Test";
        if (peer == Peer::Qt) {
            argv = {o.console};
            env = {{"QT_QPA_PLATFORM", "xcb"}};
        } else {
            argv = {o.wine, o.wineExe};
            server = "wineserver";
        }
    }
    const char* prefix = std::getenv("WINEPREFIX");
    PeerProcess program(argv, env, server, std::string("WINEPREFIX=") + (prefix ? prefix : ""));
    auto fail = [&](const std::string& why) {
        f.failure = why;
        if (watch >= 0)
            ::close(watch);
        program.Stop();
        if (peer == Peer::CuteCom)
            RemoveLockOf(link.SlavePath(), program.Pid());
        return f;
    };

    const std::string window = program.WaitWindow(windowName, 60000);
    if (window.empty())
        return fail("no window within 60 s");
    if (answerer) {
        if (!answerer->WaitReady(60000))
            return fail("the console did not ask for the keyboard within 60 s");
        // The console waits out its reply time before it says it found the keyboard; a
        // settle time covers that, then its processor must have gone quiet.
        ::poll(nullptr, 0, o.settleMs);
        if (!program.WaitQuiet(300, 30000))
            return fail("the console did not go quiet after finding the keyboard");
        answerer->Stop();
    } else {
        if (!program.WaitQuiet(300, 30000))
            return fail("the program did not go quiet after showing its window");
        // Its Open button (Alt+O), the pointer on the window first: without a window manager
        // the keyboard's focus follows the pointer.
        Run("xdotool mousemove --window " + window + " 100 100 click 1");
        Run("xdotool key alt+o");
        if (!WaitOpened(watch, 10000))
            return fail("did not open the line within 10 s of Alt+O");
        ::close(watch);
        watch = -1;
        if (!program.WaitQuiet(300, 30000))
            return fail("the program did not go quiet after opening the line");
    }
    if (writer.Waiting() != 0)
        return fail("the program does not read the line");

    const PeerProcess::Ticks before = program.CpuTicks();
    if (behindRate >= 0) {
        const FloodWriter::Paced p = writer.Flood(bytes, block, behindRate, kBehindSpan,
                                                  o.stallSeconds * 1000);
        if (!p.taken)
            return fail(p.failure);
        PeerProcess::Ticks after;
        const std::optional<Clock::time_point> end = QuietAfter(program, writer, p.drained, after);
        if (!program.Running())
            return fail("ended during the run");
        if (!end)
            return fail("still busy 60 s after the last byte was taken");
        const double mb = static_cast<double>(p.sent) / 1e6;
        f.cpuPerMb = static_cast<double>(after.Total() - before.Total()) /
                     static_cast<double>(PeerProcess::TicksPerSecond()) / mb;
        f.mbPerSecond = mb / std::chrono::duration<double>(*end - p.first).count();
        f.behind = Behind{p.sent, p.waiting, std::chrono::duration<double>(*end - p.over).count()};
        f.peakKb = program.PeakKb();
        f.ok = true;
        program.Stop();
        if (peer == Peer::CuteCom)
            RemoveLockOf(link.SlavePath(), program.Pid());
        return f;
    }
    const FloodWriter::Result r = writer.Flood(bytes, block, o.stallSeconds * 1000);
    if (!r.taken) {
        if (r.read > 0) {
            f.stuckAfter = r.read;
            f.cpuPerMb = static_cast<double>(program.CpuTicks().Total() - before.Total()) /
                         static_cast<double>(PeerProcess::TicksPerSecond()) /
                         (static_cast<double>(r.read) / 1e6);
            f.peakKb = program.PeakKb();
        }
        return fail(r.failure);
    }
    PeerProcess::Ticks after;
    const std::optional<Clock::time_point> end = QuietAfter(program, writer, r.drained, after);
    if (!program.Running())
        return fail("ended during the run");
    if (!end) {
        // Every byte read, and still working on them: the time so far is a floor.
        f.stuckAfter = r.written;
        f.stillBusy = true;
        f.cpuPerMb = static_cast<double>(after.Total() - before.Total()) /
                     static_cast<double>(PeerProcess::TicksPerSecond()) /
                     (static_cast<double>(r.written) / 1e6);
        f.peakKb = program.PeakKb();
        return fail("still busy 60 s after the last byte was taken");
    }
    const double hz = static_cast<double>(PeerProcess::TicksPerSecond());
    const double mb = static_cast<double>(r.written) / 1e6;
    f.cpuPerMb = static_cast<double>(after.Total() - before.Total()) / hz / mb;
    f.serverPerMb = static_cast<double>(after.server - before.server) / hz / mb;
    f.mbPerSecond = mb / std::chrono::duration<double>(*end - r.first).count();
    f.peakKb = program.PeakKb();
    f.ok = true;
    if (o.checkRecord && peer != Peer::CuteCom) {
        // Wine draws the window's frame: the log is as far into the window as its client area.
        using namespace console_places;
        const Point at{kTrafficLog.x + (peer == Peer::Wine ? kWineClient.x : 0),
                       kTrafficLog.y + (peer == Peer::Wine ? kWineClient.y : 0)};
        static int saves = 0;
        f.record = SaveAndCheckRecord("^KXR Virtual Com Test 0\\.80$", at.x, at.y, scratch,
                                      "record-" + std::to_string(++saves), peer == Peer::Wine,
                                      bytes);
    }
    program.Stop();
    if (peer == Peer::CuteCom)
        RemoveLockOf(link.SlavePath(), program.Pid());
    return f;
}

std::string Cell(const Figures* f, bool cpu) {
    char buf[32];
    if (!f)
        return "-";
    if (!f->ok && f->stuckAfter > 0) {
        if (cpu)
            std::snprintf(buf, sizeof buf, "(%.3f)", f->cpuPerMb);
        else
            std::snprintf(buf, sizeof buf, f->stillBusy ? "busy>60s" : "stuck@%zuk",
                          f->stuckAfter / 1000);
        return buf;
    }
    if (!f->ok)
        return "failed";
    if (cpu)
        std::snprintf(buf, sizeof buf, "%.3f", f->cpuPerMb);
    else
        std::snprintf(buf, sizeof buf, f->mbPerSecond < 0.1 ? "%.4f" : "%.2f", f->mbPerSecond);
    return buf;
}

std::string Ratio(const Figures* a, const Figures* b) {
    if (!a || !b || !a->ok || !b->ok || b->cpuPerMb <= 0)
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", a->cpuPerMb / b->cpuPerMb);
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    std::vector<Peer> peers;
    if (!o.console.empty())
        peers.push_back(Peer::Qt);
    if (!o.wineExe.empty())
        peers.push_back(Peer::Wine);
    else
        std::printf("Wine: no Windows build given (--wine-exe), left out\n");
    if (!o.cutecom.empty() && fs::exists(o.cutecom))
        peers.push_back(Peer::CuteCom);
    else
        std::printf("CuteCom: not installed%s, left out\n",
                    o.cutecom.empty() ? "" : (" at " + o.cutecom).c_str());
    if (std::find(peers.begin(), peers.end(), Peer::CuteCom) != peers.end() &&
        !fs::exists(o.shim)) {
        std::fprintf(stderr, "kxr-bench-peers: the modem-line shim %s is missing\n",
                     o.shim.c_str());
        return 1;
    }
    char scratchName[] = "/tmp/kxr-bench-peers.XXXXXX";
    if (!::mkdtemp(scratchName)) {
        std::perror("kxr-bench-peers: mkdtemp");
        return 1;
    }
    const fs::path scratch = scratchName;

    std::printf("Each program started afresh per run, on COM%d (a pseudo-terminal); %zu bytes a "
                "run, %zu with 1-byte blocks, at most %zu for Wine; CPU = user + system time of "
                "every thread%s\n",
                o.com, o.bytes, o.bytesOneByte, o.bytesWine,
                o.wineExe.empty() ? "" : "; for Wine the program's and its wineserver's");
    std::fflush(stdout);
    // results[pattern][block][peer]
    std::map<std::string, std::map<std::size_t, std::map<Peer, Figures>>> results;
    DataFile data(o.data, "kxr-bench-peers: CPU seconds per MB, MB/s and peak memory per program",
                  {"pattern", "block", "program", "cpu_s_per_mb", "mb_per_s", "peak_mb", "result",
                   "record"});
    for (const std::string& pattern : o.patterns) {
        for (const std::size_t block : o.blocks) {
            for (const Peer peer : peers) {
                std::size_t total = block == 1 ? o.bytesOneByte : o.bytes;
                if (peer == Peer::Wine)
                    total = std::min(total, o.bytesWine);
                const std::string bytes = FloodBytes(pattern, total);
                Figures f;
                try {
                    f = Measure(o, peer, bytes, block, scratch);
                } catch (const std::exception& e) {
                    f.failure = e.what();
                }
                results[pattern][block][peer] = f;
                // A failed row keeps its CPU per MB until the program stopped (result says so).
                data.Row({pattern, std::to_string(block), PeerName(peer),
                          DataFile::Number(f.cpuPerMb), DataFile::Number(f.mbPerSecond),
                          DataFile::Number(static_cast<double>(f.peakKb) / 1024.0),
                          f.ok ? "ok" : f.stillBusy ? "busy" : f.stuckAfter > 0 ? "stuck" : "failed",
                          RecordWord(f)});
                if (f.ok) {
                    char server[48] = "";
                    if (peer == Peer::Wine)
                        std::snprintf(server, sizeof server, " (wineserver %.3f)", f.serverPerMb);
                    std::string record;
                    if (f.record && f.record->intact)
                        record = "; record intact, " + std::to_string(f.record->blocks) + " blocks";
                    else if (f.record)
                        record = "; record " + RecordWord(f) + ": " + f.record->failure;
                    std::printf(
                        "  %-10s %-8s block %5zu: %8.3f CPU s/MB%s, %7.4f MB/s, peak %ld kB%s\n",
                        pattern.c_str(), PeerName(peer), block, f.cpuPerMb, server, f.mbPerSecond,
                        f.peakKb, record.c_str());
                } else if (f.stuckAfter > 0)
                    std::printf("  %-10s %-8s block %5zu: FAILED: %s; until then %.3f CPU s/MB, "
                                "peak %ld kB\n",
                                pattern.c_str(), PeerName(peer), block, f.failure.c_str(),
                                f.cpuPerMb, f.peakKb);
                else
                    std::printf("  %-10s %-8s block %5zu: FAILED: %s\n", pattern.c_str(),
                                PeerName(peer), block, f.failure.c_str());
                std::fflush(stdout);
            }
        }
    }

    // How far each program falls behind a keyboard that sends at a rate for kBehindSpan.
    std::map<double, std::map<Peer, Figures>> behind;
    for (const double rate : o.behindRates) {
        const double span = std::chrono::duration<double>(kBehindSpan).count();
        // Unpaced, the bytes only need to outlast the span: more than any program here takes.
        const std::string bytes =
            FloodBytes(o.behindPattern, rate > 0 ? static_cast<std::size_t>(rate * span) + 1
                                                 : std::size_t{64} << 20);
        for (const Peer peer : peers) {
            Figures f;
            try {
                f = Measure(o, peer, bytes, o.behindBlock, scratch, rate);
            } catch (const std::exception& e) {
                f.failure = e.what();
            }
            behind[rate][peer] = f;
            if (f.ok)
                std::printf("  behind %s %-8s: sent %zu bytes in %.0f s, %zu not yet taken at "
                            "the end, caught up %.2f s later\n",
                            rate > 0 ? (std::to_string(static_cast<long>(rate)) + " B/s").c_str()
                                     : "unpaced",
                            PeerName(peer), f.behind->sent, span, f.behind->waiting,
                            f.behind->catchUpSeconds);
            else
                std::printf("  behind %.0f B/s %-8s: FAILED: %s\n", rate, PeerName(peer),
                            f.failure.c_str());
            std::fflush(stdout);
        }
    }
    fs::remove_all(scratch);

    for (const std::string& pattern : o.patterns) {
        const auto about = std::find_if(FloodPatterns().begin(), FloodPatterns().end(),
                                        [&](const FloodPattern& p) { return p.name == pattern; });
        std::printf("\nPattern %s: %s\n", pattern.c_str(), about->about.c_str());
        std::printf("%6s | %9s | %8s | %9s | %8s | %9s | %8s | %10s | %7s | %s\n", "block",
                    "Qt CPU/MB", "Qt MB/s", "Wine CPU", "Wine MB/s", "CC CPU/MB", "CC MB/s",
                    "Qt/CuteCom", "Wine/Qt", "record Qt/Wine");
        for (const std::size_t block : o.blocks) {
            auto& row = results[pattern][block];
            auto get = [&](Peer p) { return row.count(p) ? &row[p] : nullptr; };
            auto record = [&](Peer p) { return get(p) ? RecordWord(*get(p)) : "-"; };
            std::printf("%6zu | %9s | %8s | %9s | %9s | %9s | %8s | %10s | %7s | %s/%s\n", block,
                        Cell(get(Peer::Qt), true).c_str(), Cell(get(Peer::Qt), false).c_str(),
                        Cell(get(Peer::Wine), true).c_str(), Cell(get(Peer::Wine), false).c_str(),
                        Cell(get(Peer::CuteCom), true).c_str(),
                        Cell(get(Peer::CuteCom), false).c_str(),
                        Ratio(get(Peer::Qt), get(Peer::CuteCom)).c_str(),
                        Ratio(get(Peer::Wine), get(Peer::Qt)).c_str(), record(Peer::Qt).c_str(),
                        record(Peer::Wine).c_str());
        }
        std::printf(
            "(x): CPU s/MB until the program stopped taking bytes for %d s; stuck@Nk: it "
            "had read N kB then; busy>60s: it read every byte and was still busy 60 s later\n",
            o.stallSeconds);
        std::printf("Peak resident memory (VmHWM, MB) | Qt | Wine | CuteCom\n");
        for (const std::size_t block : o.blocks) {
            std::printf("%6zu", block);
            for (const Peer p : {Peer::Qt, Peer::Wine, Peer::CuteCom}) {
                auto& row = results[pattern][block];
                if (row.count(p) && (row[p].ok || row[p].stuckAfter > 0))
                    std::printf(" | %6.1f", static_cast<double>(row[p].peakKb) / 1024.0);
                else
                    std::printf(" | %6s", "-");
            }
            std::printf("\n");
        }
    }
    if (!o.behindRates.empty()) {
        std::printf("\nFalling behind: a keyboard sends %s in %zu-byte writes at a rate for %lld "
                    "s; what it sent, what of it the program had not taken when the %lld s were "
                    "over (it waits in the line and with the keyboard), and the seconds after "
                    "that until the program had taken and finished with every byte\n",
                    o.behindPattern.c_str(), o.behindBlock,
                    static_cast<long long>(kBehindSpan.count()),
                    static_cast<long long>(kBehindSpan.count()));
        std::printf("%11s | %-8s | %9s | %11s | %8s | %9s | %7s\n", "rate B/s", "program",
                    "sent kB", "waiting kB", "catch-up", "CPU s/MB", "peak MB");
        for (const auto& [rate, row] : behind)
            for (const auto& [peer, f] : row) {
                const std::string name = rate > 0 ? std::to_string(static_cast<long>(rate))
                                                  : std::string("unpaced");
                if (f.ok)
                    std::printf("%11s | %-8s | %9.1f | %11.1f | %7.2fs | %9.3f | %7.1f\n",
                                name.c_str(), PeerName(peer),
                                static_cast<double>(f.behind->sent) / 1e3,
                                static_cast<double>(f.behind->waiting) / 1e3,
                                f.behind->catchUpSeconds, f.cpuPerMb,
                                static_cast<double>(f.peakKb) / 1024.0);
                else
                    std::printf("%11s | %-8s | failed: %s\n", name.c_str(), PeerName(peer),
                                f.failure.c_str());
            }
    }
    return 0;
}
