// The request to end for the Win32 backend: the console's control handler
// (os/win/ConsoleInterrupt_win), which runs on a thread of the system's, posts to a hidden
// window of the thread that made the notice, whose loop then runs OnInterrupt.
#include "ConsoleInterrupt_win.h"
#include "CommErrors_win32.h"
#include "HiddenWindow_win32.h"

#include <kxr/ErrorBox.h>
#include <kxr/InterruptNotice.h>

#include <atomic>

namespace kxr {

namespace {
constexpr UINT Told = WM_APP;
// The window of the notice that hears of requests, while it lives (a window handle: posting to
// one that is gone only fails).
std::atomic<HWND> listening{nullptr};
} // namespace

struct TInterruptNotice::Impl {
    explicit Impl(TInterruptNotice& owner)
        : window([&owner](UINT, WPARAM, LPARAM) {
              if (owner.OnInterrupt)
                  Guarded([&owner] { owner.OnInterrupt(&owner); });
          }) {}
    win32::HiddenWindow window;
};

TInterruptNotice::TInterruptNotice(TComponent* owner)
    : TComponent(owner), impl_(std::make_unique<Impl>(*this)) {
    if (!impl_->window.Handle()) {
        problem_ = "CreateWindowExA: " + win32::SystemErrorText(GetLastError());
        return;
    }
    listening = impl_->window.Handle();
    const auto told = [](void*) {
        if (const HWND window = listening.load())
            PostMessageA(window, Told, 0, 0);
    };
    if (!ConsoleInterrupt::Catch(told, nullptr))
        problem_ = "SetConsoleCtrlHandler: " + win32::SystemErrorText(GetLastError());
}

TInterruptNotice::~TInterruptNotice() {
    HWND self = impl_->window.Handle();
    listening.compare_exchange_strong(self, nullptr);
}

bool TInterruptNotice::Requested() const {
    return ConsoleInterrupt::Requested();
}

} // namespace kxr
