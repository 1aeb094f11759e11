// The request to end for the Qt backend: the pipe that the Linux signal handler writes
// (os/linux/InterruptSignal_linux) in the message loop, through a QSocketNotifier.
#include "InterruptSignal_linux.h"

#include <kxr/ErrorBox.h>
#include <kxr/InterruptNotice.h>

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

namespace kxr {

struct TInterruptNotice::Impl {
    std::unique_ptr<QSocketNotifier> notifier;
};

TInterruptNotice::TInterruptNotice(TComponent* owner)
    : TComponent(owner), impl_(std::make_unique<Impl>()) {
    if (!InterruptSignal::Catch()) {
        problem_ = std::string("pipe2: ") + std::strerror(errno);
        return;
    }
    impl_->notifier = std::make_unique<QSocketNotifier>(
        static_cast<qintptr>(InterruptSignal::Descriptor()), QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, impl_->notifier.get(),
                     [this] {
                         InterruptSignal::Take();
                         if (OnInterrupt)
                             Guarded([this] { OnInterrupt(this); });
                     });
}

TInterruptNotice::~TInterruptNotice() = default;

bool TInterruptNotice::Requested() const {
    return InterruptSignal::Requested();
}

} // namespace kxr
