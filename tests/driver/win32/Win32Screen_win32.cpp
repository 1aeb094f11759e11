#include "Win32Screen_win32.h"

#include "Dpi_win32.h"
#include "NativeControl_win32.h"
#include "RichEditMessages_win32.h"
#include "WindowClasses_win32.h"
#include "WindowText_win32.h"

#include <algorithm>
#include <richedit.h>

using namespace kxr;

namespace {

bool IsRichEdit(HWND window) {
    return IsClass(window, win32::WindowClasses::RichEdit());
}

TColor FromColorRef(COLORREF colour) {
    return Rgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// The driver speaks the layout's pixels, as the controls' own bounds do; the screen's are
// scaled on the way out.
using win32::ToLayout;

// A rectangle inside a window, edge by edge as the layout's edges were scaled.
Rect FromRect(const RECT& r) {
    return {ToLayout(r.left), ToLayout(r.top), ToLayout(r.right) - ToLayout(r.left),
            ToLayout(r.bottom) - ToLayout(r.top)};
}

// A window on the screen, or the screen: its corner, and its size as the size it was given
// (where the system put it is no edge of the layout).
Rect FromScreenRect(const RECT& r) {
    return {ToLayout(r.left), ToLayout(r.top), ToLayout(r.right - r.left),
            ToLayout(r.bottom - r.top)};
}

// The rich edit, through its messages (the backend's).

using win32::CharFormat;
using win32::LineIndex;
using win32::PositionOf;
using win32::TextColourOf;
using win32::TextLength;
using win32::TextRange;

// The font the control draws with: the rich edit's from its default character format (the
// control makes its font from that), any other control's from WM_GETFONT.
HFONT CreateShownFont(HWND window) {
    LOGFONTW logical{};
    if (IsRichEdit(window)) {
        const CHARFORMAT2W format = CharFormat(window, SCF_DEFAULT);
        HDC screen = GetDC(nullptr);
        logical.lfHeight = -MulDiv(format.yHeight, GetDeviceCaps(screen, LOGPIXELSY), 1440);
        ReleaseDC(nullptr, screen);
        logical.lfWeight = (format.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
        logical.lfCharSet = DEFAULT_CHARSET;
        logical.lfPitchAndFamily = format.bPitchAndFamily;
        std::copy(std::begin(format.szFaceName), std::end(format.szFaceName),
                  std::begin(logical.lfFaceName));
    } else {
        auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
        if (!font)
            font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
        GetObjectW(font, sizeof logical, &logical);
    }
    return CreateFontIndirectW(&logical);
}

// A device context of the control's window with the control's font selected, for measuring.
class FontContext {
public:
    explicit FontContext(HWND window)
        : window_(window), dc_(GetDC(window)), font_(CreateShownFont(window)),
          old_(SelectObject(dc_, font_)) {}
    ~FontContext() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
        ReleaseDC(window_, dc_);
    }
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;
    HDC Dc() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

// Height of displayed line `line` of a rich edit, in pixels.
int RowHeight(HWND view, int line) {
    const int lines = win32::LineCount(view);
    if (line + 1 < lines)
        return PositionOf(view, LineIndex(view, line + 1)).y -
               PositionOf(view, LineIndex(view, line)).y;
    if (line > 0 && line < lines)
        return PositionOf(view, LineIndex(view, line)).y -
               PositionOf(view, LineIndex(view, line - 1)).y;
    FontContext context(view);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context.Dc(), &metrics);
    return metrics.tmHeight;
}

// Sends the control's parent the WM_CTLCOLOR... message that the control sends before it
// draws, with a memory device context; `read` sees what the answer set. False for a control
// that does not ask (a form, a panel, the rich edit).
template <typename Read> bool AskColours(HWND window, Read read) {
    UINT message = 0;
    if (IsClass(window, L"Static"))
        message = WM_CTLCOLORSTATIC;
    else if (IsClass(window, L"Edit"))
        message =
            (GetWindowLongW(window, GWL_STYLE) & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    else if (IsClass(window, L"Button"))
        message = WM_CTLCOLORBTN;
    HWND parent = GetParent(window);
    if (!message || !parent)
        return false;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    const LRESULT brush = SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(window));
    read(dc, brush);
    DeleteDC(dc);
    return true;
}

// The colour the window paints its background in: its erase (forms, panels) or its own
// painting (the rich edit), into a bitmap of its size, read in a corner that holds no text.
COLORREF PaintedBackground(HWND window) {
    RECT area{};
    GetClientRect(window, &area);
    const int width = std::max<int>(area.right, 1);
    const int height = std::max<int>(area.bottom, 1);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, picture);
    SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const COLORREF colour = GetPixel(dc, width - 2, height - 2);
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    return colour;
}

MONITORINFO Monitor() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info;
}

} // namespace

namespace screen {

TColor SystemColour(TColor colour) {
    return FromColorRef(win32::ToColorRef(colour));
}

std::u16string ShownCaption(HWND window) {
    const std::wstring text = win32::WindowText(window);
    return std::u16string(text.begin(), text.end());
}

std::u16string ShownText(HWND window) {
    std::wstring text = TextRange(window, 0, TextLength(window));
    std::replace(text.begin(), text.end(), L'\r', L'\n');
    return std::u16string(text.begin(), text.end());
}

std::vector<TColor> ShownColours(HWND window) {
    // The format of one character is the format of a selection of it: the selection and the
    // format of the insertion point are put back afterwards.
    const CHARRANGE saved = win32::Selection(window);
    CHARFORMAT2W insertion = CharFormat(window, SCF_SELECTION);
    const std::wstring text = TextRange(window, 0, TextLength(window));
    std::vector<TColor> colours;
    SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r')
            continue;
        win32::Select(window, static_cast<int>(i), static_cast<int>(i + 1));
        colours.push_back(FromColorRef(TextColourOf(CharFormat(window, SCF_SELECTION))));
    }
    win32::Select(window, saved.cpMin, saved.cpMax);
    if (saved.cpMin == saved.cpMax) {
        insertion.dwMask = CFM_COLOR;
        win32::SetCharFormat(window, SCF_SELECTION, insertion);
    }
    SendMessageW(window, WM_SETREDRAW, TRUE, 0);
    return colours;
}

Rect CharacterRect(HWND window, int line, int column) {
    const int first = LineIndex(window, line);
    if (first < 0)
        return {};
    const int index = first + column;
    const POINTL at = PositionOf(window, index);
    const POINTL next = PositionOf(window, index + 1);
    int width = next.y == at.y && next.x > at.x ? next.x - at.x : 0;
    if (width == 0) {
        // The last character of a row, or the line break: as wide as the font's characters.
        FontContext context(window);
        TEXTMETRICW metrics{};
        GetTextMetricsW(context.Dc(), &metrics);
        width = std::max<int>(metrics.tmAveCharWidth, 1);
    }
    return FromRect({at.x, at.y, at.x + width, at.y + RowHeight(window, line)});
}

int ScrollOffset(HWND window) {
    POINT scroll{};
    SendMessageW(window, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
    return ToLayout(scroll.y);
}

int TextHeight(HWND window) {
    // From the top of the text to the bottom of the row of its end.
    const int end = TextLength(window);
    const int lastLine = static_cast<int>(SendMessageW(window, EM_EXLINEFROMCHAR, 0, end));
    return ToLayout(PositionOf(window, end).y - PositionOf(window, 0).y +
                    RowHeight(window, lastLine));
}

bool ShowsScrollBars(HWND window) {
    for (const LONG bar : {OBJID_VSCROLL, OBJID_HSCROLL}) {
        SCROLLBARINFO info{};
        info.cbSize = sizeof info;
        if (GetScrollBarInfo(window, bar, &info) &&
            !(info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)))
            return true;
    }
    return false;
}

Rect ClientRect(HWND window) {
    RECT area{};
    GetClientRect(window, &area);
    return FromRect(area);
}

TCursor ShownCursor(HWND window) {
    // The cursor the control sets as the mouse moves over its client area.
    HCURSOR before = SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    const HCURSOR shown = GetCursor();
    SetCursor(before);
    return shown == LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)) ? TCursor::crHandPoint
                                                                              : TCursor::crDefault;
}

ShownFont FontOf(HWND window) {
    FontContext context(window);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(context.Dc(), LF_FACESIZE, face);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context.Dc(), &metrics);
    // TMPF_FIXED_PITCH set means a variable pitch.
    return {Utf8(face), ToLayout(metrics.tmHeight - metrics.tmInternalLeading),
            (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0};
}

bool FontHasGlyphs(HWND window, const std::u16string& text) {
    FontContext context(window);
    const std::wstring wide(text.begin(), text.end());
    std::vector<WORD> glyphs(wide.size());
    if (GetGlyphIndicesW(context.Dc(), wide.c_str(), static_cast<int>(wide.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        return false;
    return std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end();
}

int TextWidth(HWND window, const std::u16string& text) {
    FontContext context(window);
    const std::wstring wide(text.begin(), text.end());
    SIZE size{};
    GetTextExtentPoint32W(context.Dc(), wide.c_str(), static_cast<int>(wide.size()), &size);
    return ToLayout(size.cx);
}

TColor TextColour(HWND window) {
    if (IsRichEdit(window))
        return FromColorRef(TextColourOf(CharFormat(window, SCF_DEFAULT)));
    // What the parent tells the control to draw with, as the control asks before drawing.
    COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
    AskColours(window, [&](HDC dc, LRESULT) { colour = GetTextColor(dc); });
    return FromColorRef(colour);
}

TColor BackgroundColour(HWND window) {
    COLORREF colour = CLR_INVALID;
    if (IsRichEdit(window) || !AskColours(window, [&](HDC dc, LRESULT brush) {
            LOGBRUSH fill{};
            colour = brush && GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof fill, &fill)
                         ? fill.lbColor
                         : GetBkColor(dc);
        }))
        colour = PaintedBackground(window);
    return FromColorRef(colour);
}

Rect FrameOnScreen(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return FromScreenRect(frame);
}

Rect Screen() {
    return FromScreenRect(Monitor().rcMonitor);
}

std::string TaskBarName(HWND window) {
    // The shell gives an owned window no button of its own: the owner's stands for it.
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner && !(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW))
        return Utf8(win32::WindowText(owner));
    return Utf8(win32::WindowText(window));
}

} // namespace screen
