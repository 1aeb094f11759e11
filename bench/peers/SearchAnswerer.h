#pragma once

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

// The keyboard while a console searches for it: the emulator's own loop (kxr-sim's Simulator,
// with its default identity) serves the line on a thread of its own, so the console's probe
// [Status?] gets [Ready] and whatever else it asks gets the emulator's answer. Stopped before
// the flood, which then has the line to itself.
class SearchAnswerer {
public:
    explicit SearchAnswerer(int masterFd);
    ~SearchAnswerer();
    SearchAnswerer(const SearchAnswerer&) = delete;
    SearchAnswerer& operator=(const SearchAnswerer&) = delete;

    // Waits until the emulator has written [Ready], at most `limitMs`; false when it has not.
    bool WaitReady(int limitMs);
    // Ends the emulator's loop; what it reported (rx/tx lines).
    std::string Stop();

private:
    // The emulator's report, kept and announced as it grows.
    class Report : public std::streambuf {
    public:
        std::mutex mutex;
        std::condition_variable grew;
        std::string text;

    protected:
        int overflow(int c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
    };

    Report report_;
    std::ostream out_{&report_};
    int stop_[2] = {-1, -1};
    std::thread loop_;
};
