/*
 * Puts a window procedure in front of the control's own, counts WM_PAINT there and passes each
 * message on. A window property holds the counter's address, since the static procedure is given
 * only the window.
 */
#include "Win32PaintCounter_win32.h"

#include "NativeControl_win32.h"

namespace {
// The window property that leads the procedure to its counter.
constexpr wchar_t kCounter[] = L"KxrTestPaintCounter";
} // namespace

Win32PaintCounter::Win32PaintCounter(kxr::TControl& control)
    : window_(kxr::win32::WindowOf(control)) {
    if (!window_)
        return;
    // Set before the procedure is swapped, so that its first message already finds the counter.
    SetPropW(window_, kCounter, this);
    next_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32PaintCounter::Procedure)));
}

Win32PaintCounter::~Win32PaintCounter() {
    if (!window_ || !IsWindow(window_))
        return;
    // The old procedure returns before the property goes; a message in between would otherwise
    // miss the control's own handling.
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next_));
    RemovePropW(window_, kCounter);
}

LRESULT CALLBACK Win32PaintCounter::Procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    auto* counter = static_cast<Win32PaintCounter*>(GetPropW(window, kCounter));
    if (!counter)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_PAINT)
        ++counter->count_;
    return CallWindowProcW(counter->next_, window, message, wParam, lParam);
}
