#pragma once

#include <kxr/Component.h>

#include <memory>

namespace kxr {

// The user's request that the program end (Ctrl+C in its terminal or console; on Linux also
// SIGTERM; on Windows also Ctrl+Break), taken as news instead of the end: from the moment one
// is made, the first request is noted (Requested) and runs OnInterrupt from the message loop,
// like a timer's event, waking a loop that waits in HandleMessage; a blocking read of a line
// (ReadInputLine) returns. The program ends when it is ready. A second request ends the program
// at once, as without it: the way out of a program that takes too long to be ready.
//
// The catch lasts for the program's life; destroying the notice only stops its event. One
// notice at a time.
class TInterruptNotice : public TComponent {
public:
    explicit TInterruptNotice(TComponent* owner);
    ~TInterruptNotice() override;

    // Whether the user asked for the end since the notice was made.
    bool Requested() const;
    // Why requests cannot be caught (they then end the program); empty when they can.
    const std::string& Problem() const { return problem_; }

    TNotifyEvent OnInterrupt;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string problem_;
};

} // namespace kxr
