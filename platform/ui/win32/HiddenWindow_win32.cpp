#include "HiddenWindow_win32.h"

#include "SystemError_win32.h"
#include "WindowClasses_win32.h"

#include <algorithm>
#include <vector>

namespace kxr::win32 {

namespace {
constexpr wchar_t ClassName[] = L"KxrHiddenWindow";
// The timer that hands held messages over.
constexpr UINT_PTR HeldTimer = 1;

// The hidden windows of the user-interface thread, for HandHeldOver.
std::vector<HiddenWindow*>& Windows() {
    static std::vector<HiddenWindow*> windows;
    return windows;
}
} // namespace

HiddenWindow::HiddenWindow(Handler handler) : handler_(std::move(handler)) {
    // The class comes with the first window, whichever thread makes it; a failure throws there,
    // and the next window tries again.
    WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = &HiddenWindow::Procedure;
    windowClass.lpszClassName = ClassName;
    RegisterWindowClass(windowClass, "the message windows");
    window_ = CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (!window_)
        ThrowLastError("CreateWindowExW", "a message window");
    Windows().push_back(this);
}

HiddenWindow::~HiddenWindow() {
    if (!window_)
        return;
    std::erase(Windows(), this);
    // Detached first: should the window outlive this object (DestroyWindow refuses a window
    // of another thread), what is still queued for it finds no handler. Otherwise whatever is
    // queued goes with the window, its timer too.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

bool HiddenWindow::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
    return window_ && PostMessageW(window_, message, wParam, lParam);
}

bool HiddenWindow::UserWaits() {
    // Asking for the queue's state also has Wine take in what the display has sent meanwhile.
    MSG quit;
    return HIWORD(GetQueueStatus(QS_INPUT)) != 0 ||
           PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}

void HiddenWindow::Take(UINT message, WPARAM wParam, LPARAM lParam) {
    if (held_.empty() && !UserWaits()) {
        handler_(message, wParam, lParam);
        return;
    }
    held_.push_back({message, wParam, lParam});
    SetTimer(window_, HeldTimer, USER_TIMER_MINIMUM, nullptr);
}

bool HiddenWindow::HandOver() {
    if (held_.empty())
        return false;
    KillTimer(window_, HeldTimer);
    // One at a time: a handler may end with this window gone, or hold the next message back.
    while (!held_.empty()) {
        const Held next = held_.front();
        held_.pop_front();
        handler_(next.message, next.wParam, next.lParam);
        if (std::find(Windows().begin(), Windows().end(), this) == Windows().end())
            break;
    }
    return true;
}

bool HiddenWindow::HandHeldOver() {
    bool any = false;
    // A handler may make or destroy hidden windows: the list is looked at afresh each time.
    for (std::size_t i = 0; i < Windows().size(); ++i)
        any = Windows()[i]->HandOver() || any;
    return any;
}

LRESULT CALLBACK HiddenWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_TIMER && wParam == HeldTimer) {
        auto* self = reinterpret_cast<HiddenWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self)
            KillTimer(window, HeldTimer);
        else if (!UserWaits())
            self->HandOver();
        return 0;
    } else if (message >= WM_APP && message <= 0xBFFF) {
        auto* self = reinterpret_cast<HiddenWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && self->handler_)
            self->Take(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace kxr::win32
