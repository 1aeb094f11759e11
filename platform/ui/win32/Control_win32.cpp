#include "Dpi_win32.h"
#include "NativeControl_win32.h"

#include <kxr/Control.h>
#include <kxr/WinControl.h>

namespace kxr {

namespace {

// The controls whose parent is `parent`.
template <typename Visit> void ForEachChild(const TControl& parent, Visit visit) {
    for (int i = 0; i < parent.ComponentCount(); ++i) {
        auto* child = dynamic_cast<TControl*>(parent.Components(i));
        if (child && child->Parent() == &parent)
            visit(*child);
    }
}

} // namespace

TControl::TControl(TWinControl* parent, std::unique_ptr<detail::NativeControl> native)
    : TComponent(parent), parent_(parent), native_(std::move(native)) {
    // A control takes its parent's font until it is given one of its own; a window of the
    // system draws with the system font until it is told otherwise, so it is told now.
    if (parent_)
        font_ = parent_->Font();
    native_->ApplyFont(font_);
}

TControl::~TControl() {
    // Children were destroyed first (TWinControl), so only this window goes here.
    native_.reset();
}

int TControl::Left() const {
    return win32::ToLayout(native_->Bounds().left);
}

int TControl::Top() const {
    return win32::ToLayout(native_->Bounds().top);
}

// A control's size comes back edge by edge, as its edges were scaled; a window of its own (a
// form) is put by the system where it likes, so its size comes back as the size it was given.
int TControl::Width() const {
    const RECT bounds = native_->Bounds();
    if (!parent_)
        return win32::ToLayout(bounds.right - bounds.left);
    return win32::ToLayout(bounds.right) - win32::ToLayout(bounds.left);
}

int TControl::Height() const {
    const RECT bounds = native_->Bounds();
    if (!parent_)
        return win32::ToLayout(bounds.bottom - bounds.top);
    return win32::ToLayout(bounds.bottom) - win32::ToLayout(bounds.top);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    native_->SetBounds(RECT{win32::ToDevice(left), win32::ToDevice(top),
                            win32::ToDevice(left + width), win32::ToDevice(top + height)});
}

bool TControl::Visible() const {
    return native_->Visible();
}

void TControl::SetVisible(bool visible) {
    native_->SetVisible(visible);
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    native_->ownFont = true;
    native_->ApplyFont(font);
    // Children that have no font of their own follow their parent's.
    ForEachChild(*this, [&](TControl& child) {
        if (child.native_->ownFont)
            return;
        child.SetFont(font);
        child.native_->ownFont = false;
    });
}

void TControl::SetColor(TColor colour) {
    native_->ApplyColour(colour);
}

void TControl::SetCursor(TCursor cursor) {
    native_->handCursor = cursor == TCursor::crHandPoint;
}

void TControl::SetTabStop(bool tabStop) {
    HWND window = native_->window;
    if (!window)
        return;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, tabStop ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
}

void TControl::SetFocus() {
    if (native_->window)
        ::SetFocus(native_->window);
}

bool TControl::Focused() const {
    HWND window = native_->window;
    if (!window)
        return false;
    if (GetFocus() == window)
        return true;
    // A control keeps the focus of its form while another window (a message box) is active.
    const detail::NativeControl* form = detail::NativeOf(GetAncestor(window, GA_ROOT));
    return form && form->FocusedChild() == window;
}

void TControl::Refresh() {
    if (native_->window)
        RedrawWindow(native_->window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

} // namespace kxr
