#include "ClickRule.h"
#include "NativeControl_win32.h"
#include "SystemError_win32.h"

#include <kxr/Label.h>
#include <kxr/WinControl.h>

#include <windowsx.h>

namespace kxr {

namespace {

// A static control: one line, no "&" prefixes, and mouse messages of its own (SS_NOTIFY; without
// it the parent would get them). What a click is, is ClickRule's; the control's own notification
// comes on the press, so the label tells clicks itself.
struct LabelNative : detail::NativeControl {
    LabelNative(TLabel& label, HWND parent) : NativeControl(label), label(label) {
        Attach(CreateWindowExW(0, L"STATIC", L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_LEFTNOWORDWRAP |
                                   SS_NOPREFIX | SS_NOTIFY,
                               0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr),
               true, "a label");
    }

    void ApplyFont(const TFont& wanted) override {
        NativeControl::ApplyFont(wanted);
        if (autoSize)
            Fit();
    }

    // Fits the text: width and height change, the top-left corner stays.
    void Fit() {
        if (!window)
            return;
        const std::wstring text = win32::WindowText(window);
        HDC dc = GetDC(window);
        if (!dc)
            win32::ThrowLastError("GetDC", "a label's size");
        HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        SetWindowPos(window, nullptr, 0, 0, size.cx, metrics.tmHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    std::optional<LRESULT> Message(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_LBUTTONDOWN:
            click_.Pressed();
            // The release comes here wherever it happens, so that a release elsewhere is seen.
            SetCapture(window);
            break;
        case WM_LBUTTONDBLCLK:
            click_.PressedAgain();
            break;
        case WM_LBUTTONUP: {
            RECT area{};
            GetClientRect(window, &area);
            const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const bool click = click_.Released(PtInRect(&area, at) != FALSE);
            if (GetCapture() == window)
                ReleaseCapture();
            const LRESULT result = Default(message, wParam, lParam);
            if (click)
                label.Click();
            return result;
        }
        case WM_CAPTURECHANGED:
            click_.Ended();
            break;
        default:
            break;
        }
        return std::nullopt;
    }

    TLabel& label;
    // The label's AutoSize, kept here too: the label's own is not there yet when the first font
    // is applied, during its construction.
    bool autoSize = true;

private:
    detail::ClickRule click_{detail::ClickRule::SecondPress::Ignored};
};

LabelNative& NativeOf(const TLabel& label) {
    return static_cast<LabelNative&>(label.Native());
}

} // namespace

TLabel::TLabel(TWinControl* parent)
    : TControl(parent, std::make_unique<LabelNative>(*this, win32::ClientOf(parent))) {}

TLabel::~TLabel() = default;

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (HWND window = win32::WindowOf(*this))
        SetWindowTextW(window, win32::Shown(caption, LineBreaks::Mark).c_str());
    SetAutoSize(autoSize_);
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    NativeOf(*this).autoSize = autoSize;
    if (autoSize_)
        NativeOf(*this).Fit();
}

} // namespace kxr
