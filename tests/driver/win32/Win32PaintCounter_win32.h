#pragma once

#include "UiDriver.h"

#include <windows.h>

// Counts the WM_PAINT messages that reach a control's window, whether the message loop
// dispatched them or a redraw sent them at once: the counter's window procedure goes in front of
// the control's own while it lives.
class Win32PaintCounter : public PaintCounter {
public:
    explicit Win32PaintCounter(kxr::TControl& control);
    ~Win32PaintCounter() override;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    WNDPROC next_ = nullptr;
};
