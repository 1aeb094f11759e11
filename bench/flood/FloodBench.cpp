// Flood benchmark for the receive path: a peer on a pseudo-terminal sends N bytes in blocks
// of a fixed size as fast as the line takes them, while the console's data-received handler
// reads, records, logs and redraws every block in a visible log view.
//
// Usage: kxr-bench-flood [--no-record] [bytes per run, default 2000000] [one block size]
// --no-record runs the receive path without the session's record, to show what it costs.
// Prints, per block size: bytes per second absorbed, CPU seconds per megabyte, resident
// memory through the run, and whether every byte arrived in order; what the session's record
// holds at the end; then the cost of one Log call with 1 row and with 32 rows in the view.
#include "DeviceExchange.h"
#include "ProcessCpu.h"
#include "ProcessMemory.h"
#include "Pty.h"
#include "TrafficLog.h"
#include "TrafficRecord.h"
#include "UiDriver.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Form.h>
#include <kxr/RichEdit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <poll.h>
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

// The byte at position i of the flood: a pattern that shows loss, duplication or reorder.
char PatternByte(std::size_t i) {
    return static_cast<char>('A' + i % 23);
}

struct FloodResult {
    double seconds = 0;
    double cpu = 0;
    std::size_t received = 0;
    std::size_t events = 0;
    bool intact = true;
    std::vector<long> rssKb; // at 0, 25, 50, 75, 100 %
};

FloodResult Flood(TRichEdit& rtf, TAfComPort& port, DeviceExchange& exchange,
                  const std::string& lastBlock, std::size_t total, std::size_t block) {
    UiDriver& ui = UiDriver::Get();
    Pty pty;
    TAfComPort::SetDeviceResolver([&](int) { return std::optional<std::string>(pty.SlavePath()); });
    port.SetComNumber(1);
    port.Open();
    rtf.Clear();

    FloodResult r;
    std::size_t nextMark = 0;
    port.OnDataRecived = [&](TObject*, unsigned) {
        exchange.DataReceived();
        ++r.events;
        for (char c : lastBlock) {
            if (c != PatternByte(r.received))
                r.intact = false;
            ++r.received;
        }
        while (nextMark <= 4 && r.received * 4 >= nextMark * total) {
            r.rssKb.push_back(StatusKb("VmRSS"));
            ++nextMark;
        }
    };

    // The keyboard is a child process, so that the figures are the console's alone.
    std::string pattern(total, '\0');
    for (std::size_t i = 0; i < total; ++i)
        pattern[i] = PatternByte(i);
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
    r.cpu = CpuSeconds() - cpu0;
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
    const char* display = std::getenv("DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM") && !(display && *display) &&
        !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize(argc, argv);
    const bool recording = !(argc > 1 && std::string(argv[1]) == "--no-record");
    // The figures' arguments follow the option, if it is there.
    const int first = recording ? 1 : 2;
    const std::size_t total = argc > first ? std::strtoul(argv[first], nullptr, 10) : 2000000;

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
    DeviceExchange exchange(port, lastBlock, &log, recording ? &record : nullptr);
    // As on the console once the keyboard is found: every block received is logged.
    exchange.LogReceived(true);

    const double lineRate = 11520.0; // 115200 bit/s, 10 bits a byte
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("Flood of %zu bytes per run into a visible log (%s), %s the session's record\n",
                total, platform ? platform : "on the display", recording ? "with" : "without");
    // busy: share of the run the console's thread spent working; the rest it waited for the
    // peer. capacity: what the console could take at full load, from CPU per byte.
    std::printf("%6s %10s %8s %9s %5s %9s %7s %7s  %s\n", "block", "bytes/s", "x115200", "CPU s/MB",
                "busy", "capacity", "events", "intact", "VmRSS kB at 0/25/50/75/100 %");
    std::vector<std::size_t> blocks = {1, 16, 512, 4096};
    if (argc > first + 1)
        blocks = {std::strtoul(argv[first + 1], nullptr, 10)};
    for (const std::size_t block : blocks) {
        const FloodResult r = Flood(rtf, port, exchange, lastBlock, total, block);
        const double rate = r.received / r.seconds;
        const double cpuPerMb = r.cpu / (r.received / 1e6);
        std::printf("%6zu %10.0f %8.1f %9.3f %4.0f%% %8.0fx %7zu %7s ", block, rate,
                    rate / lineRate, cpuPerMb, 100.0 * r.cpu / r.seconds, 1e6 / cpuPerMb / lineRate,
                    r.events, (r.intact && r.received == total) ? "yes" : "NO");
        for (long kb : r.rssKb)
            std::printf(" %ld", kb);
        std::printf("\n");
        if (r.received != total)
            std::printf("       received %zu of %zu bytes\n", r.received, total);
    }
    std::printf("Peak resident memory (VmHWM): %ld kB\n", StatusKb("VmHWM"));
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
