// The system's word on serial devices for the Qt backend: the inotify descriptor of the Linux
// watch (os/linux/DeviceWatch_linux) in the message loop, through a QSocketNotifier, so that
// the loop wakes when a device comes, goes or changes, and only then.
#include "DeviceWatch_linux.h"

#include <kxr/DeviceNotices.h>
#include <kxr/ErrorBox.h>

#include <QSocketNotifier>

namespace kxr {

struct TDeviceNotices::Impl {
    std::unique_ptr<DeviceWatch> watch;
    std::unique_ptr<QSocketNotifier> notifier;
};

TDeviceNotices::TDeviceNotices(TComponent* owner)
    : TComponent(owner), impl_(std::make_unique<Impl>()) {}

TDeviceNotices::~TDeviceNotices() = default;

std::string TDeviceNotices::Problem() const {
    return impl_->watch ? impl_->watch->Problem() : std::string();
}

void TDeviceNotices::Restart() {
    if (impl_->notifier) {
        // This may run inside the notifier's own signal (a listener that stops listening once
        // it found its device): it goes once that has returned.
        impl_->notifier->setEnabled(false);
        impl_->notifier.release()->deleteLater();
    }
    impl_->watch.reset();
    if (!enabled_)
        return;
    impl_->watch = std::make_unique<DeviceWatch>();
    if (impl_->watch->Descriptor() < 0)
        return;
    impl_->notifier = std::make_unique<QSocketNotifier>(
        static_cast<qintptr>(impl_->watch->Descriptor()), QSocketNotifier::Read);
    QSocketNotifier* notifier = impl_->notifier.get();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] {
        // Every event is taken, so that the descriptor is quiet again until the next one.
        if (impl_->watch && impl_->watch->Take() && OnChange)
            Guarded([this] { OnChange(this); });
    });
}

} // namespace kxr
