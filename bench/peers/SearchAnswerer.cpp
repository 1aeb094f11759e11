/*
 * Runs the emulator on a thread of its own and gathers what it prints in one mutex-guarded string.
 * WaitReady sleeps until that string holds the reply; Stop writes to a pipe the loop was given,
 * joins the thread and returns the text.
 */
#include "SearchAnswerer.h"

#include "SimOptions.h"
#include "Simulator.h"

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

int SearchAnswerer::Report::overflow(int c) {
    if (c != traits_type::eof()) {
        const char ch = static_cast<char>(c);
        // Takes the same path as longer writes, so a single character is also locked and
        // announced.
        xsputn(&ch, 1);
    }
    return c;
}

std::streamsize SearchAnswerer::Report::xsputn(const char* s, std::streamsize n) {
    {
        std::lock_guard lock(mutex);
        text.append(s, static_cast<std::size_t>(n));
    }
    grew.notify_all();
    return n;
}

SearchAnswerer::SearchAnswerer(int masterFd) {
    if (::pipe2(stop_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    loop_ = std::thread([this, masterFd] {
        Simulator sim(masterFd, SimOptions{}, out_);
        sim.Run(stop_[0]);
    });
}

SearchAnswerer::~SearchAnswerer() {
    // Joins before the pipe closes, since the loop still uses its read end.
    Stop();
    ::close(stop_[0]);
    ::close(stop_[1]);
}

bool SearchAnswerer::WaitReady(int limitMs) {
    std::unique_lock lock(report_.mutex);
    // The whole text is searched before sleeping and at each wake, so a reply written earlier or
    // in pieces still counts.
    return report_.grew.wait_for(lock, std::chrono::milliseconds(limitMs), [this] {
        return report_.text.find("tx [Ready]") != std::string::npos;
    });
}

std::string SearchAnswerer::Stop() {
    // False after a first Stop, so the destructor's call neither writes nor joins again.
    if (loop_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], &byte, 1);
        loop_.join();
    }
    std::lock_guard lock(report_.mutex);
    return report_.text;
}
