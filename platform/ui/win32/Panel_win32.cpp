#include "NativeControl_win32.h"
#include "WindowClasses_win32.h"

#include <kxr/Panel.h>

namespace kxr {

namespace {

// A child window of our own class. The border is the window's, outside its client area, so the
// children (placed in the client area) stay inside it.
struct PanelNative : detail::NativeControl {
    PanelNative(TPanel& panel, HWND parent) : NativeControl(panel) {
        win32::WindowClasses::Ensure();
        Attach(CreateWindowExW(0, win32::WindowClasses::Panel, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0,
                               0, parent, nullptr, GetModuleHandleW(nullptr), nullptr),
               false, "a panel");
    }

    std::optional<LRESULT> Message(UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_ERASEBKGND)
            return FillBackground(reinterpret_cast<HDC>(wParam));
        return std::nullopt;
    }
};

} // namespace

TPanel::TPanel(TWinControl* parent)
    : TWinControl(parent, std::make_unique<PanelNative>(*this, win32::ClientOf(parent))) {}

TPanel::~TPanel() = default;

void TPanel::SetBorderStyle(TBorderStyle style) {
    HWND window = win32::WindowOf(*this);
    if (!window)
        return;
    const LONG_PTR old = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE,
                      style == TBorderStyle::bsSingle ? (old | WS_BORDER) : (old & ~WS_BORDER));
    // The outer size stays; the client area shrinks or grows by the border.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

} // namespace kxr
