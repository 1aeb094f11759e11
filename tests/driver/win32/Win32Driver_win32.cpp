// The test driver of the Win32 backend. The mouse is posted as window messages (Win32Mouse).
// Keys go through the system's input (SendInput): the real key-down, the translation into
// characters with the keyboard state (Shift for "+" or "]"), and delivery to the focused control
// of the foreground window.
// What is shown is read back from the controls with their own messages.
#include "Dpi_win32.h"
#include "DriverWindow_win32.h"
#include "MessageLoop_win32.h"
#include "NativeControl_win32.h"
#include "RichEditMessages_win32.h"
#include "UiDriver.h"
#include "Win32BoxWatcher_win32.h"
#include "Win32KeyInput_win32.h"
#include "Win32Menus_win32.h"
#include "Win32Mouse_win32.h"
#include "Win32PaintCounter_win32.h"
#include "Win32SaveDialogWatcher_win32.h"
#include "Win32ShowRecorder_win32.h"
#include "WindowText_win32.h"

#include <kxr/Application.h>
#include <kxr/Form.h>
#include <kxr/RichEdit.h>

#include <algorithm>
#include <richedit.h>
#include <vector>

using namespace kxr;

namespace {

HWND WindowOf(const TControl& control) {
    return win32::WindowOf(control);
}

bool IsRichEdit(HWND window) {
    return IsClass(window, L"RICHEDIT50W") || IsClass(window, L"RichEdit20W") ||
           IsClass(window, L"RichEdit20A");
}

TColor FromColorRef(COLORREF colour) {
    return Rgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// The driver speaks the layout's pixels, as the controls' own bounds do; the screen's are
// scaled on the way in and out.
using win32::ToDevice;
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

// --- the rich edit, through its messages (the backend's own, and these) ---

using win32::LineIndex;
using win32::PositionOf;
using win32::TextLength;
using win32::TextRange;

CHARFORMAT2W FormatOf(HWND view, WPARAM which) {
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(view, EM_GETCHARFORMAT, which, reinterpret_cast<LPARAM>(&format));
    return format;
}

COLORREF ColourOf(const CHARFORMAT2W& format) {
    return (format.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : format.crTextColor;
}

// The font the control draws with: the rich edit's from its default character format (the
// control makes its font from that), any other control's from WM_GETFONT.
HFONT CreateShownFont(HWND window) {
    LOGFONTW logical{};
    if (IsRichEdit(window)) {
        const CHARFORMAT2W format = FormatOf(window, SCF_DEFAULT);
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

class Win32Driver : public UiDriver {
public:
    using UiDriver::Click;

    void Click(TControl& control, Point at, Button button, unsigned modifiers) override {
        PressMouse(control, at, button, modifiers, false);
        ReleaseMouse(control, at, button, modifiers);
    }

    void Drag(TControl& control, Point from, Point to, Button button) override {
        PressMouse(control, from, button, NoModifier, false);
        // A text view selects on the way.
        MoveMouseHeld(control, to, button);
        ReleaseMouse(control, to, button, NoModifier);
    }

    void DoubleClick(TControl& control, Point at, Button button) override {
        PressMouse(control, at, button, NoModifier, false);
        ReleaseMouse(control, at, button, NoModifier);
        PressMouse(control, at, button, NoModifier, true);
        ReleaseMouse(control, at, button, NoModifier);
    }

    void Type(TControl& control, const std::string& text, unsigned modifiers) override {
        std::vector<INPUT> keys;
        for (const wchar_t c : win32::Wide(text))
            AddCharacter(keys, c, modifiers);
        SendKeys(control, keys);
    }

    void Key(TControl& control, NamedKey key, unsigned modifiers) override {
        WORD code = VK_RETURN;
        bool extended = false;
        switch (key) {
        case NamedKey::Enter:
            break;
        case NamedKey::KeypadEnter:
            extended = true; // the keypad's Enter is the extended one
            break;
        case NamedKey::Escape:
            code = VK_ESCAPE;
            break;
        case NamedKey::Backspace:
            code = VK_BACK;
            break;
        }
        std::vector<INPUT> keys;
        AddKey(keys, code, modifiers, extended);
        SendKeys(control, keys);
    }

    void TypeAhead(TControl& control, const std::string& text) override {
        // The keys through the system's input, all at once, without waiting for the program to
        // take them: they wait in its queue together, as keys from a fast source do.
        TakeKeyboard(control);
        std::vector<INPUT> keys;
        for (const wchar_t c : win32::Wide(text)) {
            if (c == L'\b')
                AddKey(keys, VK_BACK, NoModifier);
            else if (c == L'\x01')
                AddKey(keys, 'A', Ctrl);
            else
                AddCharacter(keys, c, NoModifier);
        }
        SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    }

    void Paste(TControl& control, const std::string& text) override {
        const std::wstring wide(text.begin(), text.end());
        const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::copy_n(wide.c_str(), wide.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
            GlobalUnlock(memory);
            OpenClipboard(nullptr);
            EmptyClipboard();
            if (!SetClipboardData(CF_UNICODETEXT, memory))
                GlobalFree(memory);
            CloseClipboard();
        }
        Type(control, "v", Ctrl);
    }

    std::u16string ClipboardText() override {
        std::u16string text;
        if (!OpenClipboard(nullptr))
            return text;
        if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const char16_t*>(GlobalLock(memory))) {
                text = chars;
                GlobalUnlock(memory);
            }
        }
        CloseClipboard();
        return text;
    }

    bool PumpUntil(const std::function<bool()>& done, int limitMs) override {
        return DriverWindow::Pump(done, limitMs);
    }

    void PumpFor(int ms) override {
        const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
        for (;;) {
            Application->ProcessMessages();
            const ULONGLONG now = GetTickCount64();
            if (now >= end)
                return;
            MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
        }
    }

    void After(int ms, std::function<void()> action) override {
        DriverWindow::Get().Schedule(ms, std::move(action));
    }

    void EndLoopAfter(int ms) override {
        endLoops_.push_back(DriverWindow::Get().Schedule(ms, [] {
            // Only a main loop that still runs; a later test's waits are left alone.
            if (win32::MainLoopRunning())
                PostQuitMessage(99);
        }));
    }

    void ResetApplication() override {
        for (const UINT_PTR id : endLoops_)
            DriverWindow::Get().Cancel(id);
        endLoops_.clear();
        Application->ProcessMessages();
        Application->SetTerminated(false);
    }

    std::unique_ptr<BoxWatcher> WatchBoxes() override {
        return std::make_unique<Win32BoxWatcher>();
    }

    std::unique_ptr<ShowRecorder> RecordShows(std::vector<TControl*> controls) override {
        return std::make_unique<Win32ShowRecorder>(std::move(controls));
    }

    std::unique_ptr<PaintCounter> CountPaints(TControl& control) override {
        return std::make_unique<Win32PaintCounter>(control);
    }

    ShownMenu ChooseFromMenu(TControl& control, Point at, const std::string& caption) override {
        // The menu holds the thread in its own loop from the right click until it closes: the
        // choice is made from there.
        ShownMenu shown;
        UINT_PTR look = 0;
        look = DriverWindow::Get().Schedule(
            10,
            [&] {
                if (HWND menu = ShownMenuWindow()) {
                    DriverWindow::Get().Cancel(look);
                    ChooseFromShownMenu(menu, caption, shown);
                }
            },
            true);
        Click(control, at, Button::Right, NoModifier);
        DriverWindow::Get().Cancel(look);
        return shown;
    }

    std::unique_ptr<SaveDialogWatcher> AnswerSaveDialogs(std::string fileName) override {
        return std::make_unique<Win32SaveDialogWatcher>(std::move(fileName));
    }

    bool MenuIsOpen() override {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetCurrentThreadId(), &info) &&
               (info.flags & (GUI_POPUPMENUMODE | GUI_INMENUMODE)) != 0;
    }

    TColor SystemColour(TColor colour) override {
        const COLORREF c = GetSysColor(static_cast<int>(colour & 0xFFu));
        return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }

    std::u16string ShownCaption(const TControl& control) override {
        const std::wstring text = TextOf(WindowOf(control));
        return std::u16string(text.begin(), text.end());
    }

    std::u16string ShownText(const TRichEdit& view) override {
        HWND window = WindowOf(view);
        std::wstring text = TextRange(window, 0, TextLength(window));
        std::replace(text.begin(), text.end(), L'\r', L'\n');
        return std::u16string(text.begin(), text.end());
    }

    std::vector<TColor> ShownColours(const TRichEdit& view) override {
        // The format of one character is the format of a selection of it: the selection and the
        // format of the insertion point are put back afterwards.
        HWND window = WindowOf(view);
        const CHARRANGE saved = win32::Selection(window);
        CHARFORMAT2W insertion = FormatOf(window, SCF_SELECTION);
        const std::wstring text = TextRange(window, 0, TextLength(window));
        std::vector<TColor> colours;
        SendMessageW(window, WM_SETREDRAW, FALSE, 0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'\r')
                continue;
            win32::Select(window, static_cast<int>(i), static_cast<int>(i + 1));
            colours.push_back(FromColorRef(ColourOf(FormatOf(window, SCF_SELECTION))));
        }
        win32::Select(window, saved.cpMin, saved.cpMax);
        if (saved.cpMin == saved.cpMax) {
            insertion.dwMask = CFM_COLOR;
            SendMessageW(window, EM_SETCHARFORMAT, SCF_SELECTION,
                         reinterpret_cast<LPARAM>(&insertion));
        }
        SendMessageW(window, WM_SETREDRAW, TRUE, 0);
        return colours;
    }

    Rect CharacterRect(const TRichEdit& view, int line, int column) override {
        HWND window = WindowOf(view);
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

    int ScrollOffset(const TRichEdit& view) override {
        POINT scroll{};
        SendMessageW(WindowOf(view), EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
        return ToLayout(scroll.y);
    }

    int TextHeight(const TRichEdit& view) override {
        // From the top of the text to the bottom of the row of its end.
        HWND window = WindowOf(view);
        const int end = TextLength(window);
        const int lastLine = static_cast<int>(SendMessageW(window, EM_EXLINEFROMCHAR, 0, end));
        return ToLayout(PositionOf(window, end).y - PositionOf(window, 0).y +
                        RowHeight(window, lastLine));
    }

    bool ShowsScrollBars(const TRichEdit& view) override {
        for (const LONG bar : {OBJID_VSCROLL, OBJID_HSCROLL}) {
            SCROLLBARINFO info{};
            info.cbSize = sizeof info;
            if (GetScrollBarInfo(WindowOf(view), bar, &info) &&
                !(info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)))
                return true;
        }
        return false;
    }

    Rect ClientRect(const TControl& control) override {
        RECT area{};
        GetClientRect(WindowOf(control), &area);
        return FromRect(area);
    }

    bool IsShown(const TControl& control) override {
        return IsWindowVisible(WindowOf(control)) != FALSE;
    }

    bool TabReaches(const TControl& control) override {
        return (GetWindowLongW(WindowOf(control), GWL_STYLE) & WS_TABSTOP) != 0;
    }

    TCursor ShownCursor(const TControl& control) override {
        // The cursor the control sets as the mouse moves over its client area.
        HWND window = WindowOf(control);
        HCURSOR before = SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        const HCURSOR shown = GetCursor();
        SetCursor(before);
        return shown == LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND))
                   ? TCursor::crHandPoint
                   : TCursor::crDefault;
    }

    ShownFont FontOf(const TControl& control) override {
        FontContext context(WindowOf(control));
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(context.Dc(), LF_FACESIZE, face);
        TEXTMETRICW metrics{};
        GetTextMetricsW(context.Dc(), &metrics);
        // TMPF_FIXED_PITCH set means a variable pitch.
        return {Utf8(face), ToLayout(metrics.tmHeight - metrics.tmInternalLeading),
                (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0};
    }

    bool FontHasGlyphs(const TControl& control, const std::u16string& text) override {
        FontContext context(WindowOf(control));
        const std::wstring wide(text.begin(), text.end());
        std::vector<WORD> glyphs(wide.size());
        if (GetGlyphIndicesW(context.Dc(), wide.c_str(), static_cast<int>(wide.size()),
                             glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
            return false;
        return std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end();
    }

    int TextWidth(const TControl& control, const std::u16string& text) override {
        FontContext context(WindowOf(control));
        const std::wstring wide(text.begin(), text.end());
        SIZE size{};
        GetTextExtentPoint32W(context.Dc(), wide.c_str(), static_cast<int>(wide.size()), &size);
        return ToLayout(size.cx);
    }

    TColor TextColour(const TControl& control) override {
        HWND window = WindowOf(control);
        if (IsRichEdit(window))
            return FromColorRef(ColourOf(FormatOf(window, SCF_DEFAULT)));
        // What the parent tells the control to draw with, as the control asks before drawing.
        COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
        AskColours(window, [&](HDC dc, LRESULT) { colour = GetTextColor(dc); });
        return FromColorRef(colour);
    }

    TColor BackgroundColour(const TControl& control) override {
        HWND window = WindowOf(control);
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

    bool ShownDown(const TControl& button) override {
        return SendMessageW(WindowOf(button), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    Rect FrameOnScreen(const TForm& form) override {
        RECT frame{};
        GetWindowRect(WindowOf(form), &frame);
        return FromScreenRect(frame);
    }

    Rect Screen() override { return FromScreenRect(Monitor().rcMonitor); }

    int ScreenDpi() override { return win32::SystemDpi(); }

    void ResizeWindow(TForm& form, int width, int height) override {
        SetWindowPos(WindowOf(form), nullptr, 0, 0, ToDevice(width), ToDevice(height),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        DriverWindow::Get().Flush();
    }

    std::string WindowCaption(const TForm& form) override { return Utf8(TextOf(WindowOf(form))); }

    std::string TaskBarName(const TForm& form) override {
        // The shell gives an owned window no button of its own: the owner's stands for it.
        HWND window = WindowOf(form);
        HWND owner = GetWindow(window, GW_OWNER);
        if (owner && !(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW))
            return Utf8(TextOf(owner));
        return Utf8(TextOf(window));
    }

private:
    // The control's window in front with the keyboard's focus, where the system's keys go.
    static void TakeKeyboard(TControl& control) {
        HWND window = WindowOf(control);
        HWND root = GetAncestor(window, GA_ROOT);
        if (GetForegroundWindow() != root)
            SetForegroundWindow(root);
        if (GetFocus() != window)
            SetFocus(window);
    }

    // Sends the keys to the control and handles messages until the last of them is taken.
    void SendKeys(TControl& control, const std::vector<INPUT>& keys) {
        TakeKeyboard(control);
        DriverWindow::Get().Flush();
        // Every key goes down and comes up; the releases are counted as the loop takes them.
        const auto releases =
            static_cast<std::size_t>(std::count_if(keys.begin(), keys.end(), [](const INPUT& in) {
                return (in.ki.dwFlags & KEYEVENTF_KEYUP) != 0;
            }));
        keysUp_ = 0;
        HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &Win32Driver::CountKeysUp, nullptr,
                                       GetCurrentThreadId());
        SendInput(static_cast<UINT>(keys.size()), const_cast<INPUT*>(keys.data()), sizeof(INPUT));
        // Wine delivers a key in a fraction of a millisecond: the wait grows with their number.
        PumpUntil([&] { return keysUp_ >= releases; }, 3000 + 2 * static_cast<int>(releases));
        UnhookWindowsHookEx(hook);
        DriverWindow::Get().Flush();
    }

    static LRESULT CALLBACK CountKeysUp(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE &&
            (message->message == WM_KEYUP || message->message == WM_SYSKEYUP))
            ++keysUp_;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Sends the control's parent the WM_CTLCOLOR... message that the control sends before it
    // draws, with a memory device context; `read` sees what the answer set. False for a control
    // that does not ask (a form, a panel, the rich edit).
    template <typename Read> static bool AskColours(HWND window, Read read) {
        UINT message = 0;
        if (IsClass(window, L"Static"))
            message = WM_CTLCOLORSTATIC;
        else if (IsClass(window, L"Edit"))
            message = (GetWindowLongW(window, GWL_STYLE) & ES_READONLY) ? WM_CTLCOLORSTATIC
                                                                        : WM_CTLCOLOREDIT;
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
    static COLORREF PaintedBackground(HWND window) {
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

    static MONITORINFO Monitor() {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
        return info;
    }

    static inline std::size_t keysUp_ = 0;
    std::vector<UINT_PTR> endLoops_;
};

} // namespace

UiDriver& UiDriver::Get() {
    static Win32Driver driver;
    return driver;
}
