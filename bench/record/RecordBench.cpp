// The session's record (link/TrafficRecord) under the load of a long session: what adding an
// entry costs the receive path, how long a full record takes to save, and that its memory stays
// within the budget however long the session goes on.
//
// Usage: kxr-bench-record [folder for the saved files, default /tmp]
// Prints, per block size: nanoseconds per entry added (of processor time) while the record fills
// ten times over (so that the oldest blocks give way as in a long session), resident memory before
// and after; then the time to save the full record to a file as the console does (format and
// write), on the clock and of processor time (the clock's figure grows on a machine busy with other
// work), the file's size and lines, and the time to format it alone.
#include "ProcessCpu.h"
#include "ProcessMemory.h"
#include "TrafficRecord.h"

#include <kxr/FileStream.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Blocks as a keyboard sends them: frames, with now and then a control byte.
std::string Block(std::size_t size, std::size_t n) {
    std::string block(size, 'x');
    for (std::size_t i = 0; i < size; ++i)
        block[i] = static_cast<char>(i % 61 == 60 ? 0x1B : 'A' + (n + i) % 26);
    return block;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    std::printf("Session record, budget %zu MiB (%zu bytes of overhead per entry)\n",
                TrafficRecord::DefaultBudget >> 20, TrafficRecord::EntryOverhead);
    std::printf("%6s %9s %10s %10s %12s | %7s %9s %9s %8s %9s %6s\n", "block", "ns/entry",
                "entries", "dropped", "VmRSS kB", "save s", "save CPU", "format s", "file MB",
                "lines", "MB/s");
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{16}, std::size_t{512}, std::size_t{4096}}) {
        const long rssBefore = StatusKb("VmRSS");
        TrafficRecord record;
        // Ten budgets' worth: the record is full after the first and gives way from then on.
        const std::size_t entries =
            10 * TrafficRecord::DefaultBudget / (size + TrafficRecord::EntryOverhead);
        std::vector<std::string> blocks;
        for (std::size_t i = 0; i < 64; ++i)
            blocks.push_back(Block(size, i));
        const double addCpu = CpuSeconds();
        for (std::size_t i = 0; i < entries; ++i)
            record.Add(i % 2 ? TrafficRecord::Direction::Received : TrafficRecord::Direction::Sent,
                       3, blocks[i % blocks.size()]);
        const double addSeconds = CpuSeconds() - addCpu;
        const long rssAfter = StatusKb("VmRSS");

        const std::string path = folder + "/kxr-bench-record-" + std::to_string(size) + ".txt";
        const Clock::time_point saveStart = Clock::now();
        const double saveCpu = CpuSeconds();
        {
            kxr::TFileStream file(path);
            record.Write("kxr-bench-record",
                         [&file](std::string_view piece) { file.Write(piece); });
        }
        const double saveSeconds = SecondsSince(saveStart);
        const double saveCpuSeconds = CpuSeconds() - saveCpu;

        std::size_t bytes = 0;
        std::size_t lines = 0;
        const Clock::time_point formatStart = Clock::now();
        record.Write("kxr-bench-record", [&](std::string_view piece) {
            bytes += piece.size();
            lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
        });
        const double formatSeconds = SecondsSince(formatStart);
        std::remove(path.c_str());

        std::printf("%6zu %9.1f %10zu %10llu %5ld->%-6ld | %7.3f %9.3f %9.3f %8.1f %9zu %6.0f\n",
                    size, addSeconds / static_cast<double>(entries) * 1e9, record.Entries(),
                    static_cast<unsigned long long>(record.DroppedEntries()), rssBefore, rssAfter,
                    saveSeconds, saveCpuSeconds, formatSeconds, static_cast<double>(bytes) / 1e6,
                    lines, static_cast<double>(bytes) / 1e6 / saveSeconds);
    }
    std::printf("Peak resident memory (VmHWM): %ld kB\n", StatusKb("VmHWM"));
    return 0;
}
