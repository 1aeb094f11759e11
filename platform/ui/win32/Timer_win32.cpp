#include "SystemError_win32.h"
#include "WindowClasses_win32.h"

#include <kxr/ErrorBox.h>
#include <kxr/Timer.h>

#include <windows.h>

namespace kxr {

namespace {
constexpr wchar_t ClassName[] = L"KxrTimer";
constexpr UINT_PTR TimerId = 1;
} // namespace

// A message-only window of the thread that made the timer: its WM_TIMER comes from whatever loop
// handles messages (main loop, modal loop, ProcessMessages), never from a sleep. A timer without
// its window would never fire, and whoever waits for it (a command's deadline) would wait for
// ever: the window, and every start of the system's timer, is checked and fails loudly.
struct TTimer::Impl {
    explicit Impl(TTimer& owner) {
        WNDCLASSEXW windowClass{};
        windowClass.lpfnWndProc = &Impl::Procedure;
        windowClass.lpszClassName = ClassName;
        win32::RegisterWindowClass(windowClass, "the timers' window");
        window = CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        if (!window)
            win32::ThrowLastError("CreateWindowExW", "a timer");
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&owner));
    }
    ~Impl() {
        DestroyWindow(window); // also kills the timer and what it had due
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_TIMER && wParam == TimerId) {
            auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (timer && timer->enabled_ && timer->OnTimer)
                Guarded([timer] { timer->OnTimer(timer); });
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window = nullptr;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), impl_(std::make_unique<Impl>(*this)) {}

TTimer::~TTimer() = default;

void TTimer::Restart() {
    // A timer that is not running is no failure to stop.
    KillTimer(impl_->window, TimerId);
    if (enabled_ && interval_ > 0 &&
        !SetTimer(impl_->window, TimerId, static_cast<UINT>(interval_), nullptr))
        win32::ThrowLastError("SetTimer", "a timer");
}

} // namespace kxr
