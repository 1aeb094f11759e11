#pragma once

#include <chrono>
#include <string>
#include <vector>

// How the emulator spoils its answers, for tests and demonstrations. Each field is one
// command line option; several can be combined.
struct FaultModes {
    std::chrono::milliseconds delay{0};    // --delay: wait this long before answering
    std::chrono::milliseconds splitGap{0}; // --split: answer in two writes this far apart
    bool crlf = false;                     // --crlf: CR LF after each answer
    bool silent = false;                   // --silent: never answer
    bool lower = false;                    // --lower: answer in lower case
    bool controlBytes = false;             // --control-bytes: NUL, SOH, BEL, ESC in answers

    // The control bytes that --control-bytes puts in front of an answer's closing bracket.
    // There they leave the reply test passing, so they reach the console's log and labels.
    static const std::string& ControlBytes();
};

// One write of an answer: its bytes, sent `after` the previous write (the first one after
// the command came in).
struct ReplyWrite {
    std::chrono::milliseconds after{0};
    std::string bytes;
};

// The writes that carry `reply` under `faults`; none when silent. Transformations apply in
// this order: lower case, control bytes, CR LF, then the split (at the middle of the bytes)
// and the delay.
std::vector<ReplyWrite> PlanReply(const std::string& reply, const FaultModes& faults);
