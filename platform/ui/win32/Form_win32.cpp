#include "ApplicationWindow_win32.h"
#include "NativeControl_win32.h"
#include "ScreenCentre.h"
#include "WindowClasses_win32.h"

#include <kxr/Form.h>

namespace kxr {

namespace {

// The window of a form: a top-level window owned by the application's window. Its bounds are
// its outer frame on the screen, caption bar included, which is what Windows itself measures.
struct FormNative : detail::NativeControl {
    explicit FormNative(TForm& form) : NativeControl(form), form(form) {
        win32::WindowClasses::Ensure();
        Attach(CreateWindowExW(0, win32::WindowClasses::Form, L"",
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, win32::ApplicationWindow::Handle(),
                               nullptr, GetModuleHandleW(nullptr), nullptr),
               false, "a form");
    }

    RECT Bounds() const override {
        RECT bounds{};
        if (window)
            GetWindowRect(window, &bounds);
        return bounds;
    }

    std::optional<LRESULT> Message(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_ERASEBKGND:
            return FillBackground(reinterpret_cast<HDC>(wParam));
        case WM_CLOSE:
            form.DoClose();
            return 0;
        case WM_SHOWWINDOW:
            // Shown by ShowWindow (not brought back along with its owner): placed the first
            // time, then OnShow.
            if (wParam && lParam == 0) {
                if (!placed_) {
                    Place();
                    placed_ = true;
                }
                const LRESULT result = Default(message, wParam, lParam);
                form.DoShow();
                return result;
            }
            break;
        case WM_ACTIVATE:
            // The control that had the focus gets it back when the window is active again (after
            // a message box, for one).
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(window, focus))
                    lastFocus_ = focus;
            }
            break;
        case WM_SETFOCUS:
            if (lastFocus_ && IsWindow(lastFocus_) && IsChild(window, lastFocus_) &&
                IsWindowVisible(lastFocus_)) {
                SetFocus(lastFocus_);
                return 0;
            }
            break;
        default:
            break;
        }
        return std::nullopt;
    }

    // The control that has the focus while the window is active, or had it when it was last.
    HWND FocusedChild() const override {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus))
            return focus;
        return GetActiveWindow() == window ? nullptr : lastFocus_;
    }

private:
    void Place() {
        if (form.Position() != TPosition::poScreenCenter)
            return;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // Inside the window's own message, where nothing may be thrown: without a screen to
        // centre on, the window stays where it is, as on every backend.
        if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor))
            return;
        const RECT& area = monitor.rcMonitor; // the whole screen, panels included
        const RECT outer = Bounds();
        const detail::ScreenCorner corner = detail::CentredOn(
            {area.left, area.top, area.right - area.left, area.bottom - area.top},
            outer.right - outer.left, outer.bottom - outer.top);
        SetWindowPos(window, nullptr, corner.x, corner.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    TForm& form;
    bool placed_ = false;
    HWND lastFocus_ = nullptr;
};

} // namespace

TForm::TForm() : TWinControl(nullptr, std::make_unique<FormNative>(*this)) {}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (HWND window = win32::WindowOf(*this))
        SetWindowTextW(window, win32::Wide(caption).c_str());
}

void TForm::Show() {
    SetVisible(true);
}

void TForm::Close() {
    if (HWND window = win32::WindowOf(*this))
        SendMessageW(window, WM_CLOSE, 0, 0);
}

} // namespace kxr
