#include "HiddenWindow_win32.h"

#include "SystemError_win32.h"

#include <mutex>

namespace kxr::win32 {

namespace {
constexpr char ClassName[] = "KxrHiddenWindow";
} // namespace

HiddenWindow::HiddenWindow(Handler handler) : handler_(std::move(handler)) {
    // Registered once, by whichever thread comes first; a failure throws there, and the next
    // window tries again.
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &HiddenWindow::Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = ClassName;
        if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            ThrowLastError("RegisterClassExA", "the message windows");
    });
    window_ = CreateWindowExA(0, ClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), this);
    if (!window_)
        ThrowLastError("CreateWindowExA", "a message window");
}

HiddenWindow::~HiddenWindow() {
    if (!window_)
        return;
    // Detached first: should the window outlive this object (DestroyWindow refuses a window
    // of another thread), what is still queued for it finds no handler. Otherwise whatever is
    // queued goes with the window.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

bool HiddenWindow::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
    return window_ && PostMessageA(window_, message, wParam, lParam);
}

LRESULT CALLBACK HiddenWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message >= WM_APP && message <= 0xBFFF) {
        auto* self = reinterpret_cast<HiddenWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && self->handler_)
            self->handler_(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace kxr::win32
