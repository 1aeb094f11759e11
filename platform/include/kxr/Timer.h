#pragma once

#include <kxr/Component.h>

#include <memory>

namespace kxr {

// A repeating timer that runs OnTimer every Interval milliseconds while Enabled. It is created
// disabled; its event comes from the message loop like any other.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    // Starts or stops the backend's timer to match Enabled and Interval.
    void Restart();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    int interval_ = 1000;
    bool enabled_ = false;
};

} // namespace kxr
