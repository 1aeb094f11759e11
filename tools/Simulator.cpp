#include "Simulator.h"

#include "StatePicture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

// A flood block waits while this much is still unsent: the line is not keeping up, and a
// growing backlog would only hold back the answers queued behind it.
constexpr std::size_t kFloodBacklog = 64 * 1024;
constexpr auto kFloodReportEvery = std::chrono::seconds(5);

} // namespace

Simulator::Simulator(int lineFd, const SimOptions& options, std::ostream& out)
    : line_(lineFd), options_(options), out_(out), state_(options.identity) {
    if (options_.floodBlock > 0)
        flood_ = std::make_unique<FloodSource>(options_.floodBlock);
}

std::string Simulator::Printable(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            text += buf;
        }
    }
    return text;
}

void Simulator::TakeInput(const std::string& bytes, Clock::time_point now) {
    std::size_t skippedBefore = reader_.Skipped();
    for (const std::string& body : reader_.Feed(bytes)) {
        out_ << "rx [" << Printable(body) << "]\n";
        KeyboardState::Result result = state_.Apply(body);
        // Answers go out in the order their commands came, each write after the one before:
        // a delayed or split answer never interleaves with the next.
        Clock::time_point at = std::max(now, planned_.empty() ? now : planned_.back().due);
        bool first = true;
        for (ReplyWrite& w : PlanReply(result.reply, options_.faults)) {
            at = first ? std::max(now + w.after, at) : at + w.after;
            first = false;
            planned_.push_back({at, std::move(w.bytes)});
        }
        // Send what is due now before the next command, so the report reads as the dialogue.
        Flush(now);
        if (result.changed)
            out_ << StatePicture(state_);
    }
    if (std::size_t skipped = reader_.Skipped() - skippedBefore)
        out_ << "skipped " << skipped << " bytes\n";
    out_.flush();
}

void Simulator::Flush(Clock::time_point now) {
    while (!planned_.empty() && planned_.front().due <= now) {
        out_ << "tx " << Printable(planned_.front().bytes) << "\n";
        outgoing_ += planned_.front().bytes;
        planned_.pop_front();
        // Each planned piece is its own write, so a split answer really leaves in two parts.
        while (!outgoing_.empty()) {
            ssize_t n = ::write(line_, outgoing_.data(), outgoing_.size());
            if (n <= 0)
                break;
            outgoing_.erase(0, static_cast<std::size_t>(n));
        }
    }
    if (!outgoing_.empty()) {
        ssize_t n = ::write(line_, outgoing_.data(), outgoing_.size());
        if (n > 0)
            outgoing_.erase(0, static_cast<std::size_t>(n));
    }
    out_.flush();
}

void Simulator::Flood(Clock::time_point now) {
    if (!flood_)
        return;
    auto interval = std::max<Clock::duration>(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
            static_cast<double>(flood_->BlockSize()) / options_.floodRate)),
        std::chrono::microseconds(1));
    // After a long stall, start the pace again from now rather than burst to catch up.
    if (now - nextFlood_ > std::chrono::seconds(1))
        nextFlood_ = now;
    while (nextFlood_ <= now) {
        if (outgoing_.size() < kFloodBacklog) {
            std::string block = flood_->NextBlock();
            floodSent_ += block.size();
            outgoing_ += block;
        } else {
            // The line is full: the blocks due until now are held back all at once, not one
            // loop turn each.
            auto missed = (now - nextFlood_) / interval + 1;
            floodDropped_ += static_cast<std::uint64_t>(missed);
            nextFlood_ += missed * interval;
            break;
        }
        nextFlood_ += interval;
    }
    if (now >= nextFloodReport_) {
        out_ << "flood: " << floodSent_ << " bytes queued, " << floodDropped_
             << " blocks held back\n";
        out_.flush();
        nextFloodReport_ = now + kFloodReportEvery;
    }
}

int Simulator::PollTimeout(Clock::time_point now) const {
    Clock::time_point next = Clock::time_point::max();
    if (!planned_.empty())
        next = planned_.front().due;
    if (flood_)
        next = std::min({next, nextFlood_, nextFloodReport_});
    if (next == Clock::time_point::max())
        return -1;
    if (next <= now)
        return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::min<long long>(ms, 60000));
}

void Simulator::Run(int stopFd) {
    out_ << StatePicture(state_);
    out_.flush();
    Clock::time_point start = Clock::now();
    nextFlood_ = start;
    nextFloodReport_ = start + kFloodReportEvery;
    for (;;) {
        Clock::time_point now = Clock::now();
        Flood(now);
        Flush(now);
        pollfd fds[2] = {{line_, static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0},
                         {stopFd, POLLIN, 0}};
        int ready = ::poll(fds, 2, PollTimeout(Clock::now()));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            out_ << "poll failed\n";
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            char buf[4096];
            ssize_t n = ::read(line_, buf, sizeof buf);
            if (n > 0)
                TakeInput(std::string(buf, static_cast<std::size_t>(n)), Clock::now());
            else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                out_ << "line closed\n";
                return;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // No one holds the other side for a moment; look again shortly, without spinning.
            ::poll(nullptr, 0, 50);
        }
    }
}
