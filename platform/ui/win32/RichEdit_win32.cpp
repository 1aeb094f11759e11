// The rich edit control of the system (Msftedit's RICHEDIT50W, or riched20's RichEdit20W), with
// the view's operations as its own messages: lines are the control's displayed lines, text goes
// in with EM_REPLACESEL as plain characters, colours with EM_SETCHARFORMAT on the selection.
#include "Dpi_win32.h"
#include "FontFallback_win32.h"
#include "NativeControl_win32.h"
#include "RichEditMessages_win32.h"
#include "RichRows.h"
#include "WindowClasses_win32.h"

#include <kxr/ErrorBox.h>
#include <kxr/RichEdit.h>
#include <kxr/WinControl.h>

#include <algorithm>
#include <cwchar>
#include <richedit.h>
#include <string>
#include <utility>
#include <vector>
#include <windowsx.h>

namespace kxr {

namespace {

using win32::LineCount;
using win32::LineIndex;
using win32::LineLength;
using win32::PositionOf;
using win32::Select;
using win32::Selection;
using win32::Send;
using win32::TextLength;

// Replaces the selection, without undo.
void ReplaceSelection(HWND window, const std::wstring& text) {
    // Windows' rich edit reads a text that opens like a rich text document as one (Wine's does
    // not, so the tests here cannot show it); in two pieces, neither piece does.
    const bool looksLikeRtf = text.rfind(L"{\\rtf", 0) == 0 || text.rfind(L"{\\urtf", 0) == 0;
    if (looksLikeRtf) {
        Send(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"{"));
        Send(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str() + 1));
        return;
    }
    Send(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

struct RichEditNative : detail::NativeControl {
    RichEditNative(TRichEdit& view, HWND parent) : NativeControl(view), view(view) {
        // Without scroll bar styles: bars given at creation come back whenever the control
        // scrolls, even after EM_SHOWSCROLLBAR hid them, so they are only ever shown by message.
        // ES_AUTOVSCROLL lets EM_SCROLLCARET scroll.
        Attach(
            CreateWindowExW(WS_EX_CLIENTEDGE, win32::WindowClasses::RichEdit(), L"",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL,
                            0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr),
            true, "a rich edit");
        // Nothing the program puts in can be undone; an undo stack would only grow.
        Send(window, EM_SETUNDOLIMIT, 0);
        Send(window, EM_SETTARGETDEVICE, 0, 0); // wrap at the window's width
        ShowScrollBars(TScrollStyle::ssBoth);
    }

    void ShowScrollBars(TScrollStyle style) {
        const detail::ScrollBarsAsked asked = detail::ScrollBarsOf(style);
        Send(window, EM_SHOWSCROLLBAR, SB_VERT, asked.vertical);
        Send(window, EM_SHOWSCROLLBAR, SB_HORZ, asked.horizontal);
    }

    void ApplyFont(const TFont& wanted) override {
        textColour = wanted.Color;
        if (!window)
            return;
        const LOGFONTW logical = win32::FontWithFallback(wanted.Name, wanted.Height);
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
        // Points in twips: the character height in pixels at the screen's resolution.
        format.yHeight = MulDiv(win32::CharacterHeight(logical), 1440, win32::SystemDpi());
        format.bPitchAndFamily = logical.lfPitchAndFamily;
        wcsncpy(format.szFaceName, logical.lfFaceName, LF_FACESIZE - 1);
        // Text that is there takes the face and size and keeps its colours; what comes later
        // (into an empty control, or after a Clear) takes the default format, colour included.
        // An empty control is left to the default: its insertion point, once given a format of
        // its own, would keep that format's colour.
        if (TextLength(window) > 0)
            win32::SetCharFormat(window, SCF_ALL, format);
        format.dwMask |= CFM_COLOR;
        format.crTextColor = win32::ToColorRef(wanted.Color);
        win32::SetCharFormat(window, SCF_DEFAULT, format);
    }

    void ApplyColour(TColor wanted) override {
        colour = wanted;
        Send(window, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(win32::ToColorRef(wanted)));
    }

    bool TakesParentColour() const override { return false; }

    std::optional<LRESULT> Message(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CONTEXTMENU)
            return copyMenu ? ShowCopyMenu(lParam) : 0;
        TMouseButton button = TMouseButton::mbLeft;
        bool doubleClick = false;
        switch (message) {
        case WM_LBUTTONDOWN:
            break;
        case WM_LBUTTONDBLCLK:
            doubleClick = true;
            break;
        case WM_RBUTTONDOWN:
            button = TMouseButton::mbRight;
            break;
        case WM_RBUTTONDBLCLK:
            button = TMouseButton::mbRight;
            doubleClick = true;
            break;
        case WM_MBUTTONDOWN:
            button = TMouseButton::mbMiddle;
            break;
        case WM_MBUTTONDBLCLK:
            button = TMouseButton::mbMiddle;
            doubleClick = true;
            break;
        default:
            return std::nullopt;
        }
        // The control first (caret, focus), then the handler; the second press of a double
        // click is a press too.
        const LRESULT result = Default(message, wParam, lParam);
        if (view.OnMouseDown) {
            TShiftState shift = doubleClick ? ssDouble : 0;
            if (wParam & MK_SHIFT)
                shift |= ssShift;
            if (wParam & MK_CONTROL)
                shift |= ssCtrl;
            if (GetKeyState(VK_MENU) < 0)
                shift |= ssAlt;
            if (wParam & MK_LBUTTON)
                shift |= ssLeft;
            if (wParam & MK_RBUTTON)
                shift |= ssRight;
            if (wParam & MK_MBUTTON)
                shift |= ssMiddle;
            const int x = GET_X_LPARAM(lParam);
            const int y = GET_Y_LPARAM(lParam);
            Guarded([&] { view.OnMouseDown(&view, button, shift, x, y); });
        }
        return result;
    }

    // Copy and Select All at the pointer (or, from the keyboard, at the caret), and the
    // program's entries below them.
    LRESULT ShowCopyMenu(LPARAM at) {
        POINT where{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
        if (where.x == -1 && where.y == -1) {
            GetCaretPos(&where);
            ClientToScreen(window, &where);
        }
        const CHARRANGE selected = Selection(window);
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING | (selected.cpMin == selected.cpMax ? MF_GRAYED : 0), 1,
                    L"Copy");
        AppendMenuW(menu, MF_STRING, 2, L"Select All");
        if (!menuItems.empty())
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        for (std::size_t i = 0; i < menuItems.size(); ++i)
            AppendMenuW(menu, MF_STRING, kFirstItem + i, win32::Wide(menuItems[i].first).c_str());
        const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, where.x, where.y,
                                          0, window, nullptr);
        DestroyMenu(menu);
        if (chosen == 1) {
            Send(window, WM_COPY);
        } else if (chosen == 2) {
            Send(window, EM_SETSEL, 0, -1);
        } else if (chosen >= kFirstItem &&
                   static_cast<std::size_t>(chosen - kFirstItem) < menuItems.size()) {
            const TNotifyEvent onClick =
                menuItems[static_cast<std::size_t>(chosen - kFirstItem)].second;
            Guarded([&] { onClick(&view); });
        }
        return 0;
    }

    // The command numbers of the program's entries start here.
    static constexpr int kFirstItem = 100;

    TRichEdit& view;
    bool copyMenu = false;
    std::vector<std::pair<std::string, TNotifyEvent>> menuItems;
};

HWND ViewOf(const TRichEdit& view) {
    return win32::WindowOf(view);
}

// The character under a point (client coordinates), as EM_CHARFROMPOS finds it, never past the
// end. Some versions of the control (Wine's) give the nearest boundary between characters, so
// the right half of a character gives the next one: the character whose cell holds the point is
// the one before, when that starts left of the point on the point's row.
int CharacterAt(HWND window, POINTL point) {
    int index = static_cast<int>(Send(window, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point)));
    index = std::clamp(index, 0, TextLength(window));
    if (index == 0)
        return index;
    const POINTL at = PositionOf(window, index);
    const POINTL before = PositionOf(window, index - 1);
    // `at` starts right of the point on its row, or on a later row (the point lies right of the
    // end of a wrapped row); `before` starts at or left of the point, on the point's row.
    const bool sameRow = at.y <= point.y && before.y == at.y && at.x > point.x;
    const bool laterRow = at.y > point.y && before.y <= point.y;
    const bool beforeHoldsPoint = (sameRow || laterRow) && before.x <= point.x;
    return beforeHoldsPoint ? index - 1 : index;
}

// The control's rows, as the rules of its lines read them.
detail::LaidOutRows RowsOf(HWND window) {
    return {LineCount(window), [window](int row) { return LineIndex(window, row); },
            [window](int row) { return LineLength(window, LineIndex(window, row)); }};
}

} // namespace

// --- TRichEditLines ---------------------------------------------------------------------

int TRichEditLines::Count() const {
    return detail::CountedLines(RowsOf(ViewOf(view_)));
}

void TRichEditLines::DeleteFirst(int count) {
    // One edit: a long paragraph is laid out once instead of once per row.
    HWND window = ViewOf(view_);
    const int end = detail::EndOfFirstLines(RowsOf(window), count);
    if (end <= 0)
        return;
    Select(window, 0, end);
    ReplaceSelection(window, L"");
}

std::string TRichEditLines::operator[](int index) const {
    HWND window = ViewOf(view_);
    if (index < 0 || index >= LineCount(window))
        return {};
    const int start = LineIndex(window, index);
    const int length = LineLength(window, start);
    if (start < 0 || length <= 0)
        return {};
    return win32::Ansi(win32::TextRange(window, start, start + length));
}

void detail::HoldDrawing(TRichEdit& view) {
    // Every step of an edit would otherwise scroll and redraw the whole picture of the view.
    view.Native().HoldDrawing();
}

void detail::LetDrawingGo(TRichEdit& view) {
    view.Native().LetDrawingGo();
}

// --- TTextAttributes --------------------------------------------------------------------

TColor TTextAttributes::Color() const {
    return static_cast<TColor>(
        win32::TextColourOf(win32::CharFormat(ViewOf(view_), SCF_SELECTION)));
}

void TTextAttributes::SetColor(TColor colour) {
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    format.crTextColor = win32::ToColorRef(colour);
    win32::SetCharFormat(ViewOf(view_), SCF_SELECTION, format);
}

// --- TRichEdit --------------------------------------------------------------------------

TRichEdit::TRichEdit(TWinControl* parent)
    : TControl(parent, std::make_unique<RichEditNative>(*this, win32::ClientOf(parent))) {
    SetTabStop(true);
}

TRichEdit::~TRichEdit() = default;

int TRichEdit::SelStart() const {
    return Selection(ViewOf(*this)).cpMin;
}

void TRichEdit::SetSelStart(int position) {
    HWND window = ViewOf(*this);
    const int at = std::clamp(position, 0, TextLength(window));
    Select(window, at, at);
}

int TRichEdit::SelLength() const {
    const CHARRANGE range = Selection(ViewOf(*this));
    return range.cpMax - range.cpMin;
}

void TRichEdit::SetSelLength(int length) {
    HWND window = ViewOf(*this);
    const int start = Selection(window).cpMin;
    Select(window, start, std::clamp(start + std::max(length, 0), 0, TextLength(window)));
}

void TRichEdit::SetSelText(const std::string& bytes) {
    ReplaceSelection(ViewOf(*this), win32::Shown(bytes, LineBreaks::Keep));
}

void TRichEdit::Clear() {
    Send(ViewOf(*this), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
}

std::intptr_t TRichEdit::Perform(unsigned message, std::uintptr_t, std::intptr_t lParam) {
    HWND window = ViewOf(*this);
    switch (message) {
    case kEmScrollCaret:
        Send(window, EM_SCROLLCARET);
        return 0;
    case kEmCharFromPos: {
        const auto* point = reinterpret_cast<const std::int32_t*>(lParam);
        return point ? CharacterAt(window, POINTL{point[0], point[1]}) : -1;
    }
    case kEmExLineFromChar:
        return static_cast<std::intptr_t>(Send(window, EM_EXLINEFROMCHAR, 0, lParam));
    default:
        return 0;
    }
}

void TRichEdit::SetReadOnly(bool readOnly) {
    Send(ViewOf(*this), EM_SETREADONLY, readOnly);
}

void TRichEdit::SetWordWrap(bool wrap) {
    // A target line width of 0 wraps at the window's width; 1 never wraps.
    Send(ViewOf(*this), EM_SETTARGETDEVICE, 0, wrap ? 0 : 1);
}

void TRichEdit::SetScrollBars(TScrollStyle style) {
    static_cast<RichEditNative&>(Native()).ShowScrollBars(style);
}

void TRichEdit::SetBorderStyle(TBorderStyle style) {
    HWND window = ViewOf(*this);
    if (!window)
        return;
    const LONG_PTR old = GetWindowLongPtrW(window, GWL_EXSTYLE);
    SetWindowLongPtrW(window, GWL_EXSTYLE,
                      style == TBorderStyle::bsNone ? (old & ~WS_EX_CLIENTEDGE)
                                                    : (old | WS_EX_CLIENTEDGE));
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TRichEdit::SetCopyMenu(bool on) {
    static_cast<RichEditNative&>(Native()).copyMenu = on;
}

void TRichEdit::AddMenuItem(const std::string& caption, TNotifyEvent onClick) {
    static_cast<RichEditNative&>(Native()).menuItems.emplace_back(caption, std::move(onClick));
}

} // namespace kxr
