// Flood benchmark for the receive path: a peer on a pseudo-terminal sends N bytes of one pattern
// in blocks of a fixed size as fast as the line takes them, while the console's data-received
// handler reads, records, logs and redraws every block in a visible log view.
//
// Usage: kxr-bench-flood [--no-record] [--bytes N] [--bytes-1 N] [--blocks 1,16,...]
//                        [--patterns frames,letters,...] [--data FILE] [bytes] [block]
// --no-record runs the receive path without the session's record, to show what it costs.
// Prints, per pattern and block size: bytes per second absorbed, CPU seconds per megabyte,
// resident memory through the run, and whether every byte arrived in order and every block
// is in the log, blue, on a line of its own; what the session's record holds at the end; then
// the cost of one Log call with 1 row and with 32 rows in the view.
#include "DataFile.h"
#include "DeviceExchange.h"
#include "FloodPatterns.h"
#include "ProcessCpu.h"
#include "ProcessMemory.h"
#include "Pty.h"
#include "TrafficLog.h"
#include "TrafficRecord.h"
#include "UiDriver.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/CodePage.h>
#include <kxr/ControlMarkers.h>
#include <kxr/Form.h>
#include <kxr/RichEdit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kxr;
using Clock = std::chrono::steady_clock;

namespace {

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time of the calling thread: what the checks below cost is taken off the run's.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Options {
    bool recording = true;
    std::size_t bytes = 2000000;
    // 1-byte writes cost the writer a system call a byte: a smaller flood says as much.
    std::size_t bytesOneByte = 500000;
    std::vector<std::size_t> blocks = {1, 16, 64, 512, 4096};
    std::vector<std::string> patterns;
    std::string data;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (const FloodPattern& p : FloodPatterns())
        o.patterns.push_back(p.name);
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-record") {
            o.recording = false;
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        if (i + 1 >= argc)
            throw std::invalid_argument(a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--bytes")
            o.bytes = std::strtoul(v.c_str(), nullptr, 10);
        else if (a == "--bytes-1")
            o.bytesOneByte = std::strtoul(v.c_str(), nullptr, 10);
        else if (a == "--blocks") {
            o.blocks.clear();
            std::istringstream in(v);
            for (std::string b; std::getline(in, b, ',');)
                o.blocks.push_back(std::strtoul(b.c_str(), nullptr, 10));
        } else if (a == "--patterns")
            o.patterns = FloodPatternNames(v);
        else if (a == "--data")
            o.data = v;
        else
            throw std::invalid_argument("unknown option " + a);
    }
    // The older form: [bytes] [one block size].
    if (!positional.empty())
        o.bytes = o.bytesOneByte = std::strtoul(positional[0].c_str(), nullptr, 10);
    if (positional.size() > 1)
        o.blocks = {std::strtoul(positional[1].c_str(), nullptr, 10)};
    return o;
}

// How the log view shows a received block, as the driver reads the view's text back: control
// bytes as their markers, each line break (CR LF, CR alone, LF alone) as one; then the line
// break the log adds behind every block. A no-break space and a blank count as the same: a
// text document reads the one back as the other.
std::u16string AsLogged(const std::string& block) {
    const std::u16string marked = MarkControlCharacters(AnsiToUnicode(block), LineBreaks::Keep);
    std::u16string shown;
    shown.reserve(marked.size() + 1);
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const char16_t c = marked[i];
        if (c == u'\r') {
            shown.push_back(u'\n');
            if (i + 1 < marked.size() && marked[i + 1] == u'\n')
                ++i;
        } else {
            shown.push_back(c == u'\u00A0' ? u' ' : c);
        }
    }
    shown.push_back(u'\n');
    return shown;
}

// The block just logged is the end of the view, whole, blue, and begins a line of its own.
bool LoggedAtTheEnd(UiDriver& ui, const TRichEdit& rtf, const std::string& block) {
    const std::u16string want = AsLogged(block);
    std::u16string shown = ui.ShownText(rtf);
    std::replace(shown.begin(), shown.end(), u'\u00A0', u' ');
    if (shown.size() < want.size() || shown.compare(shown.size() - want.size(), want.size(), want))
        return false;
    if (shown.size() > want.size() && shown[shown.size() - want.size() - 1] != u'\n')
        return false;
    // The colours are those of the characters, line breaks left out.
    const auto characters = static_cast<std::size_t>(
        want.size() - static_cast<std::size_t>(std::count(want.begin(), want.end(), u'\n')));
    const std::vector<TColor> colours = ui.ShownColours(rtf);
    return colours.size() >= characters &&
           std::all_of(colours.end() - static_cast<std::ptrdiff_t>(characters), colours.end(),
                       [](TColor c) { return c == Rgb(0, 0, 255); });
}

struct FloodResult {
    double seconds = 0;
    double cpu = 0;
    std::size_t received = 0;
    std::size_t events = 0;
    bool intact = true;
    std::size_t unlogged = 0; // blocks not found at the end of the log right after their event
    std::vector<long> rssKb;  // at 0, 25, 50, 75, 100 %
};

FloodResult Flood(TRichEdit& rtf, TAfComPort& port, DeviceExchange& exchange,
                  const std::string& lastBlock, const std::string& pattern, std::size_t block) {
    UiDriver& ui = UiDriver::Get();
    const std::size_t total = pattern.size();
    Pty pty;
    TAfComPort::SetDeviceResolver([&](int) { return std::optional<std::string>(pty.SlavePath()); });
    port.SetComNumber(1);
    port.Open();
    rtf.Clear();

    FloodResult r;
    std::size_t nextMark = 0;
    double checking = 0; // processor seconds the checks took
    port.OnDataRecived = [&](TObject*, unsigned) {
        exchange.DataReceived();
        ++r.events;
        const double start = ThreadCpuSeconds();
        const std::string& got = lastBlock;
        if (got.size() > total - std::min(total, r.received) ||
            got.compare(0, got.size(), pattern, r.received, got.size()) != 0)
            r.intact = false;
        r.received += got.size();
        if (!LoggedAtTheEnd(ui, rtf, got))
            ++r.unlogged;
        while (nextMark <= 4 && r.received * 4 >= nextMark * total) {
            r.rssKb.push_back(StatusKb("VmRSS"));
            ++nextMark;
        }
        checking += ThreadCpuSeconds() - start;
    };

    // The keyboard is a child process, so that the figures are the console's alone.
    const double cpu0 = CpuSeconds();
    const Clock::time_point wall = Clock::now();
    const pid_t writer = fork();
    if (writer == 0) {
        for (std::size_t sent = 0; sent < total;) {
            const std::size_t n = std::min(block, total - sent);
            const ssize_t w = ::write(pty.MasterFd(), pattern.data() + sent, n);
            if (w > 0)
                sent += static_cast<std::size_t>(w);
        }
        _exit(0);
    }

    // The console's message loop, until every byte came in (or the line stayed quiet for 3 s).
    for (std::size_t last = 0; r.received < total; last = r.received) {
        if (!ui.PumpUntil([&] { return r.received >= total || r.received != last; }, 3000))
            break;
    }
    r.seconds = SecondsSince(wall);
    r.cpu = CpuSeconds() - cpu0 - checking;
    int status = 0;
    waitpid(writer, &status, 0);
    port.Close();
    port.OnDataRecived = nullptr;
    TAfComPort::SetDeviceResolver({});
    return r;
}

double MedianMicros(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Median time of one Log call when the view holds `rows` rows before it.
double LogCost(TRichEdit& rtf, TrafficLog& log, int rows, int samples) {
    std::vector<double> micros;
    rtf.Clear();
    for (int i = 0; i < rows; ++i)
        log.Log("[Ready] " + std::to_string(i), clBlue);
    for (int s = 0; s < samples; ++s) {
        if (rows <= 1) {
            rtf.Clear();
            log.Log("[Ready]", clBlue);
        }
        const Clock::time_point t = Clock::now();
        log.Log("[Firmware=2.10]", clBlue);
        micros.push_back(SecondsSince(t) * 1e6);
    }
    return MedianMicros(micros);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    try {
        o = Parse(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kxr-bench-flood: %s\n", e.what());
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM") && !(display && *display) &&
        !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize(argc, argv);

    // A log view about the size of the console's.
    TForm form;
    form.SetBounds(0, 0, 400, 420);
    TRichEdit& rtf = *new TRichEdit(&form);
    rtf.SetBounds(0, 0, 330, 390);
    rtf.SetFont({"Lucida Console", 11, clBtnText});
    rtf.SetReadOnly(true);
    rtf.SetWordWrap(true);
    rtf.SetScrollBars(TScrollStyle::ssNone);
    form.Show();
    TAfComPort port(nullptr);
    TrafficLog log(rtf);
    // The session's record, as the console keeps it: it lives through every run.
    TrafficRecord record;
    std::string lastBlock;
    DeviceExchange exchange(port, lastBlock, &log, o.recording ? &record : nullptr);
    // As on the console once the keyboard is found: every block received is logged.
    exchange.LogReceived(true);

    const double lineRate = 11520.0; // 115200 bit/s, 10 bits a byte
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("Flood of %zu bytes per run (%zu with 1-byte blocks) into a visible log (%s), %s "
                "the session's record; after every event the bench checks that the block read "
                "is the next part of the flood and is at the end of the log, blue, on a line of "
                "its own (the checks' own time is not counted)\n",
                o.bytes, o.bytesOneByte, platform ? platform : "on the display",
                o.recording ? "with" : "without");
    DataFile data(o.data,
                  "kxr-bench-flood: CPU seconds per MB and MB/s of the receive path in one process",
                  {"pattern", "block", "cpu_s_per_mb", "mb_per_s", "events", "result"});
    for (const std::string& name : o.patterns) {
        const auto about = std::find_if(FloodPatterns().begin(), FloodPatterns().end(),
                                        [&](const FloodPattern& p) { return p.name == name; });
        std::printf("\nPattern %s: %s\n", name.c_str(), about->about.c_str());
        // busy: share of the run the console's thread spent working; the rest it waited for
        // the peer. capacity: what the console could take at full load, from CPU per byte.
        std::printf("%6s %10s %8s %9s %5s %9s %7s %7s %7s  %s\n", "block", "bytes/s", "x115200",
                    "CPU s/MB", "busy", "capacity", "events", "intact", "logged",
                    "VmRSS kB at 0/25/50/75/100 %");
        for (const std::size_t block : o.blocks) {
            const std::string pattern = FloodBytes(name, block == 1 ? o.bytesOneByte : o.bytes);
            const FloodResult r = Flood(rtf, port, exchange, lastBlock, pattern, block);
            const double rate = static_cast<double>(r.received) / r.seconds;
            const double cpuPerMb = r.cpu / (static_cast<double>(r.received) / 1e6);
            const bool intact = r.intact && r.received == pattern.size();
            std::printf("%6zu %10.0f %8.1f %9.3f %4.0f%% %8.0fx %7zu %7s %7s ", block, rate,
                        rate / lineRate, cpuPerMb, 100.0 * r.cpu / r.seconds,
                        1e6 / cpuPerMb / lineRate, r.events, intact ? "yes" : "NO",
                        r.unlogged == 0 ? "every" : "NO");
            for (long kb : r.rssKb)
                std::printf(" %ld", kb);
            std::printf("\n");
            if (r.received != pattern.size())
                std::printf("       received %zu of %zu bytes\n", r.received, pattern.size());
            if (r.unlogged)
                std::printf("       %zu of %zu blocks not at the end of the log after their "
                            "event\n",
                            r.unlogged, r.events);
            std::fflush(stdout);
            data.Row({name, std::to_string(block), DataFile::Number(cpuPerMb),
                      DataFile::Number(rate / 1e6), std::to_string(r.events),
                      !intact ? "not intact" : r.unlogged ? "not logged" : "ok"});
        }
    }
    std::printf("\nPeak resident memory (VmHWM): %ld kB\n", StatusKb("VmHWM"));
    std::printf("Session record: %zu entries, %zu of %zu kB held, %llu older entries dropped\n",
                record.Entries(), record.HeldBytes() / 1024, record.Budget() / 1024,
                static_cast<unsigned long long>(record.DroppedEntries()));

    const int samples = 3000;
    const double one = LogCost(rtf, log, 1, samples);
    const double full = LogCost(rtf, log, 32, samples);
    std::printf("One Log call (median of %d): %.1f us with 1 row, %.1f us with 32 rows\n", samples,
                one, full);
    // History must not make it dearer: the view never holds more than 33 rows.
    for (int i = 0; i < 20000; ++i)
        log.Log("[Ready] " + std::to_string(i), clBlue);
    const double later = LogCost(rtf, log, 32, samples);
    std::printf("After 20000 more entries: %.1f us with 32 rows; rows in view: %d\n", later,
                rtf.Lines().Count());
    return 0;
}
