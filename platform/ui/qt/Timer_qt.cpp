#include <kxr/ErrorBox.h>
#include <kxr/Timer.h>

#include <QTimer>

namespace kxr {

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), impl_(std::make_unique<Impl>()) {
    // The start-up delay is part of the fixed waits of the device search; keep it exact.
    impl_->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
        if (OnTimer)
            Guarded([this] { OnTimer(this); });
    });
}

TTimer::~TTimer() = default;

void TTimer::Restart() {
    impl_->timer.stop();
    if (enabled_ && interval_ > 0)
        impl_->timer.start(interval_);
}

} // namespace kxr
