#include "ClickRule.h"
#include "NativeControl_win32.h"

#include <kxr/SpeedButton.h>
#include <kxr/WinControl.h>

#include <windowsx.h>

namespace kxr {

namespace {

// A check box drawn as a push button (BS_PUSHLIKE): the system draws it sunk while it is
// checked, which is how the component's Down shows. It is not an automatic one, so only the
// component changes its state. The left button is handled here instead of by the control, which
// would take the focus on every press, by ClickRule; right and middle presses do nothing, as on
// the control.
struct SpeedButtonNative : detail::NativeControl {
    SpeedButtonNative(TSpeedButton& button, HWND parent) : NativeControl(button), button(button) {
        Attach(CreateWindowExW(0, L"BUTTON", L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_CHECKBOX | BS_PUSHLIKE,
                               0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr),
               true, "a speed button");
    }

    std::optional<LRESULT> Message(UINT message, WPARAM, LPARAM lParam) override {
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (message == WM_LBUTTONDOWN)
                click_.Pressed();
            else
                click_.PressedAgain();
            SetCapture(window);
            SendMessageW(window, BM_SETSTATE, click_.Pressing(), 0);
            return 0;
        case WM_MOUSEMOVE:
            if (click_.Pressing())
                SendMessageW(window, BM_SETSTATE, Inside(lParam), 0);
            return 0;
        case WM_LBUTTONUP: {
            const bool click = click_.Released(Inside(lParam));
            if (GetCapture() == window)
                ReleaseCapture();
            SendMessageW(window, BM_SETSTATE, FALSE, 0);
            if (click)
                button.Click();
            return 0;
        }
        case WM_CAPTURECHANGED:
            if (click_.Pressing()) {
                click_.Ended();
                SendMessageW(window, BM_SETSTATE, FALSE, 0);
            }
            return 0;
        default:
            return std::nullopt;
        }
    }

    TSpeedButton& button;

private:
    bool Inside(LPARAM lParam) const {
        RECT area{};
        GetClientRect(window, &area);
        return PtInRect(&area, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
    }

    detail::ClickRule click_{detail::ClickRule::SecondPress::Clicks};
};

} // namespace

TSpeedButton::TSpeedButton(TWinControl* parent)
    : TControl(parent, std::make_unique<SpeedButtonNative>(*this, win32::ClientOf(parent))) {}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (HWND window = win32::WindowOf(*this))
        SetWindowTextW(window, win32::Wide(caption).c_str());
}

void TSpeedButton::ShowDown(bool down) {
    if (HWND window = win32::WindowOf(*this))
        SendMessageW(window, BM_SETCHECK, down ? BST_CHECKED : BST_UNCHECKED, 0);
}

} // namespace kxr
