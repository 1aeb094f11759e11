#include "Win32Mouse_win32.h"

#include "Dpi_win32.h"
#include "DriverWindow_win32.h"
#include "NativeControl_win32.h"
#include "WindowText_win32.h"

#include <algorithm>

using namespace kxr;

namespace {

struct MouseMessages {
    UINT down, up, doubleClick;
    WPARAM held;
};

MouseMessages MessagesOf(Button button) {
    switch (button) {
    case Button::Right:
        return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON};
    case Button::Middle:
        return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON};
    case Button::Left:
        break;
    }
    return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON};
}

WPARAM KeyFlags(unsigned modifiers) {
    WPARAM flags = 0;
    if (modifiers & Shift)
        flags |= MK_SHIFT;
    if (modifiers & Ctrl)
        flags |= MK_CONTROL;
    return flags;
}

// While it lives, the thread's keyboard state has the modifiers down, as it would while the user
// holds them (for GetKeyState, which mouse messages do not carry for Alt).
class HeldModifiers {
public:
    explicit HeldModifiers(unsigned modifiers) : active_(modifiers != NoModifier) {
        if (!active_)
            return;
        GetKeyboardState(saved_);
        BYTE held[256];
        std::copy(std::begin(saved_), std::end(saved_), std::begin(held));
        if (modifiers & Shift)
            held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
        if (modifiers & Ctrl)
            held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
        if (modifiers & Alt)
            held[VK_MENU] = held[VK_LMENU] = 0x80;
        SetKeyboardState(held);
    }
    ~HeldModifiers() {
        if (active_)
            SetKeyboardState(saved_);
    }
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;

private:
    bool active_;
    BYTE saved_[256] = {};
};

// The driver speaks the layout's pixels, as the controls' own bounds do; the screen's are
// scaled on the way in.
POINT ToScreenPixels(Point at) {
    return {win32::ToDevice(at.x), win32::ToDevice(at.y)};
}

// The window a press at `at` (client coordinates of `window`) goes to: the deepest visible
// child there, or the window itself. `at` becomes that window's client coordinates.
HWND PressTarget(HWND window, POINT& at) {
    HWND target = window;
    for (;;) {
        HWND child = ChildWindowFromPointEx(target, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (!child || child == target)
            return target;
        MapWindowPoints(target, child, &at, 1);
        target = child;
    }
}

// Where the mouse at `at` goes while a button is held: to the window that holds the
// capture (a control that follows its press), else to the window under the point; `where`
// in that window's client coordinates.
HWND Aim(TControl& control, Point at, POINT& where) {
    HWND window = win32::WindowOf(control);
    const POINT client = ToScreenPixels(at);
    POINT screen = client;
    ClientToScreen(window, &screen);
    HWND target = GetCapture();
    where = screen;
    if (OwnWindow(target)) {
        ScreenToClient(target, &where);
        return target;
    }
    RECT area{};
    GetClientRect(window, &area);
    where = client;
    if (PtInRect(&area, where))
        return PressTarget(window, where);
    target = WindowFromPoint(screen);
    if (!OwnWindow(target))
        target = window;
    where = screen;
    ScreenToClient(target, &where);
    return target;
}

void Post(HWND target, UINT message, WPARAM flags, POINT at) {
    PostMessageW(target, message, flags, MAKELPARAM(at.x, at.y));
}

} // namespace

void PressMouse(TControl& control, Point at, Button button, unsigned modifiers, bool second) {
    const MouseMessages messages = MessagesOf(button);
    POINT where = ToScreenPixels(at);
    HWND target = PressTarget(win32::WindowOf(control), where);
    const bool doubles = (GetClassLongPtrW(target, GCL_STYLE) & CS_DBLCLKS) != 0;
    const WPARAM flags = KeyFlags(modifiers);
    const HeldModifiers held(modifiers);
    Post(target, WM_MOUSEMOVE, flags, where);
    Post(target, second && doubles ? messages.doubleClick : messages.down, flags | messages.held,
         where);
    DriverWindow::Get().Flush();
}

void MoveMouseHeld(TControl& control, Point at, Button button) {
    POINT where{};
    HWND target = Aim(control, at, where);
    Post(target, WM_MOUSEMOVE, MessagesOf(button).held, where);
    DriverWindow::Get().Flush();
}

void ReleaseMouse(TControl& control, Point at, Button button, unsigned modifiers) {
    POINT where{};
    HWND target = Aim(control, at, where);
    const HeldModifiers held(modifiers);
    Post(target, MessagesOf(button).up, KeyFlags(modifiers), where);
    DriverWindow::Get().Flush();
}
