#include "NativeControl_win32.h"

#include "FontFallback_win32.h"
#include "KeyChar_win32.h"
#include "SystemError_win32.h"

#include <kxr/Form.h>
#include <kxr/WinControl.h>

#include <commctrl.h>

namespace kxr::detail {

namespace {
// The window property that leads from a window to its control.
constexpr wchar_t ControlProperty[] = L"KxrNativeControl";
constexpr UINT_PTR SubclassId = 1;
} // namespace

NativeControl::~NativeControl() {
    // Let go of the window first: nothing it is sent while it goes may reach a half-destroyed
    // control.
    if (window) {
        if (subclassed_)
            RemoveWindowSubclass(window, SubclassProcedure, SubclassId);
        RemovePropW(window, ControlProperty);
        DestroyWindow(window);
    }
    if (font)
        DeleteObject(font);
    if (brush_)
        DeleteObject(brush_);
}

void NativeControl::Attach(HWND created, bool systemClass, const char* what) {
    if (!created)
        win32::ThrowLastError("CreateWindowExW", what);
    window = created;
    if (!SetPropW(window, ControlProperty, this))
        win32::ThrowLastError("SetPropW", what);
    if (systemClass) {
        if (!SetWindowSubclass(window, SubclassProcedure, SubclassId,
                               reinterpret_cast<DWORD_PTR>(this)))
            win32::ThrowLastError("SetWindowSubclass", what);
        subclassed_ = true;
    }
}

NativeControl* NativeOf(HWND window) {
    return window ? static_cast<NativeControl*>(GetPropW(window, ControlProperty)) : nullptr;
}

LRESULT CALLBACK NativeControl::SubclassProcedure(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, SubclassProcedure, id);
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return reinterpret_cast<NativeControl*>(data)->Route(message, wParam, lParam);
}

LRESULT NativeControl::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return subclassed_ ? DefSubclassProc(window, message, wParam, lParam)
                       : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT NativeControl::Route(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETCURSOR:
        if (handCursor && reinterpret_cast<HWND>(wParam) == window && LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
            return TRUE;
        }
        break;
    case WM_GETFONT:
        // Our own classes keep no font of their own; the control's is the answer.
        if (!subclassed_)
            return reinterpret_cast<LRESULT>(font);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
            MoveFocusByTab(GetKeyState(VK_SHIFT) < 0);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == L'\t' && tabTaken_) {
            // The character of the Tab key that moved the focus: no control types it.
            tabTaken_ = false;
            return 0;
        }
        return CharMessage(wParam, lParam);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
        // The child asks its parent how to draw; the child's own settings answer.
        const LRESULT brush = Default(message, wParam, lParam);
        NativeControl* child = NativeOf(reinterpret_cast<HWND>(lParam));
        return child && child != this ? child->Colours(reinterpret_cast<HDC>(wParam), brush)
                                      : brush;
    }
    default:
        break;
    }
    if (const std::optional<LRESULT> answer = Message(message, wParam, lParam))
        return *answer;
    return Default(message, wParam, lParam);
}

LRESULT NativeControl::CharMessage(WPARAM wParam, LPARAM lParam) {
    const std::optional<WPARAM> character = TakeKey(wParam);
    return character ? Typed(*character, lParam) : 0;
}

std::optional<WPARAM> NativeControl::TakeKey(WPARAM character) {
    // The form sees the key first (key preview), then the control's own handler; either may
    // swallow it or put another key in its place.
    const char original = win32::KeyByte(character);
    char key = original;
    if (TForm* form = Form(); form && !form->PreviewKey(key))
        return std::nullopt;
    if (!KeyPress(key) || key == 0)
        return std::nullopt;
    return win32::KeyCharacter(key, original, character);
}

void NativeControl::MoveFocusByTab(bool backwards) {
    // Tab is the form's key, as in a dialog: the focus goes to the next control that is a tab
    // stop, and the key's character (translated from this key-down, on its way here) is dropped.
    tabTaken_ = true;
    HWND form = GetAncestor(window, GA_ROOT);
    HWND next = GetNextDlgTabItem(form, form == window ? nullptr : window, backwards);
    if (next && next != window)
        SetFocus(next);
}

TForm* NativeControl::Form() const {
    NativeControl* root = NativeOf(GetAncestor(window, GA_ROOT));
    return root ? dynamic_cast<TForm*>(&root->owner) : nullptr;
}

RECT NativeControl::Bounds() const {
    RECT bounds{};
    if (!window)
        return bounds;
    GetWindowRect(window, &bounds);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

void NativeControl::SetBounds(const RECT& bounds) {
    if (window)
        SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                     bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool NativeControl::Visible() const {
    if (visibleWhileHeld_)
        return *visibleWhileHeld_;
    return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

void NativeControl::SetVisible(bool visible) {
    if (visibleWhileHeld_) {
        // Shown or hidden when its drawing is let go.
        visibleWhileHeld_ = visible;
        return;
    }
    if (window)
        ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
}

void NativeControl::HoldDrawing() {
    if (visibleWhileHeld_ || !window)
        return;
    visibleWhileHeld_ = Visible();
    SendMessageW(window, WM_SETREDRAW, FALSE, 0);
}

void NativeControl::LetDrawingGo() {
    if (!visibleWhileHeld_ || !window)
        return;
    const bool visible = *visibleWhileHeld_;
    visibleWhileHeld_.reset();
    // Drawing let go makes the window visible, whatever it was.
    SendMessageW(window, WM_SETREDRAW, TRUE, 0);
    if (!visible)
        ShowWindow(window, SW_HIDE);
    InvalidateRect(window, nullptr, TRUE);
}

void NativeControl::ApplyFont(const TFont& wanted) {
    textColour = wanted.Color;
    if (!window)
        return;
    const LOGFONTW logical = win32::FontWithFallback(wanted.Name, wanted.Height);
    HFONT created = CreateFontIndirectW(&logical);
    if (!created)
        win32::ThrowLastError("CreateFontIndirectW", wanted.Name);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
    if (font)
        DeleteObject(font);
    font = created;
}

void NativeControl::ApplyColour(TColor wanted) {
    colour = wanted;
    if (window)
        InvalidateRect(window, nullptr, TRUE);
}

std::optional<TColor> NativeControl::Background() const {
    if (colour)
        return colour;
    if (TakesParentColour() && owner.Parent())
        return owner.Parent()->Native().Background();
    return std::nullopt;
}

LRESULT NativeControl::Colours(HDC dc, LRESULT brush) {
    if (textColour)
        SetTextColor(dc, win32::ToColorRef(*textColour));
    const std::optional<TColor> back = Background();
    if (!back)
        return brush;
    SetBkColor(dc, win32::ToColorRef(*back));
    if (!brush_ || brushColour_ != *back) {
        if (brush_)
            DeleteObject(brush_);
        brush_ = CreateSolidBrush(win32::ToColorRef(*back));
        brushColour_ = *back;
    }
    return reinterpret_cast<LRESULT>(brush_);
}

LRESULT NativeControl::FillBackground(HDC dc) {
    RECT area{};
    GetClientRect(window, &area);
    const std::optional<TColor> back = Background();
    HBRUSH fill = CreateSolidBrush(win32::ToColorRef(back ? *back : clBtnFace));
    FillRect(dc, &area, fill);
    DeleteObject(fill);
    return TRUE;
}

} // namespace kxr::detail
