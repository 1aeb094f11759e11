#pragma once

#include <kxr/Component.h>

#include <memory>
#include <string>

namespace kxr {

// The system's word that serial devices came, went or changed (a device node given its owner
// and mode after it appeared), for a program that waits for one instead of looking again and
// again. While enabled, OnChange runs from the message loop, like a timer's event, whenever the
// system told of such a change; it says only that something changed, and the listener looks for
// itself. Several changes close together may be told once. It is created disabled; disabled, it
// costs nothing and nothing is told.
//
// Not every system tells of every port: Wine tells of none of its mapped ports, and a container
// may have no device events at all. A listener still looks now and then.
class TDeviceNotices : public TComponent {
public:
    explicit TDeviceNotices(TComponent* owner);
    ~TDeviceNotices() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Why the system's word cannot be had (the system call that failed, and the system's
    // reason), while enabled; empty when it can.
    std::string Problem() const;

    TNotifyEvent OnChange;

    struct Impl;

private:
    // Starts or stops listening to match Enabled.
    void Restart();

    std::unique_ptr<Impl> impl_;
    bool enabled_ = false;
};

} // namespace kxr
