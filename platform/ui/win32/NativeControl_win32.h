#pragma once

// What the Win32 backend keeps for a control, and the conversions every control uses. Private to
// the backend and to its test driver.
//
// Every control is one window. Windows of the system's classes (STATIC, EDIT, BUTTON, the rich
// edit) are subclassed, windows of our own classes (form, panel) have our window procedure; both
// hand each message to the control's NativeControl first, which answers it or passes it on to
// the class's own handling. All windows are Unicode windows: texts are bytes of the ANSI code page
// and become UTF-16 through kxr/CodePage.h, so that the control markers of received bytes can be
// shown.
#include <kxr/Control.h>
#include <kxr/ControlMarkers.h>
#include <kxr/Graphics.h>

#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

namespace kxr {
class TForm;
}

namespace kxr::detail {

struct NativeControl {
    explicit NativeControl(TControl& owner) : owner(owner) {}
    virtual ~NativeControl();
    NativeControl(const NativeControl&) = delete;
    NativeControl& operator=(const NativeControl&) = delete;

    // Takes `created` as the control's window, just made by CreateWindowExW (`what`: "a label").
    // A window of a system class is subclassed so that its messages come to Route first; our own
    // classes call Route from their procedure. A window that could not be made, or subclassed,
    // throws ESystemError with the system's reason: a control without its window would show and
    // do nothing.
    void Attach(HWND created, bool systemClass, const char* what);

    // The window that children go into (the control's own window).
    HWND Client() const { return window; }
    // The control's place in its parent's client area (a form's: its outer frame on screen).
    virtual RECT Bounds() const;
    virtual void SetBounds(const RECT& bounds);
    // The control's own visibility (whatever its parent's).
    bool Visible() const;
    virtual void SetVisible(bool visible);
    // Holds the window's drawing (WM_SETREDRAW off) and lets it go, drawing the outcome once; a
    // hold while held, or a letting go while not, does nothing. Drawing held takes WS_VISIBLE
    // from the window's style, and letting it go puts it back: the control's visibility is kept
    // beside the style meanwhile, so that it reads and changes as it would unheld.
    void HoldDrawing();
    void LetDrawingGo();

    // A new font for the control: its text colour, and the window's font.
    virtual void ApplyFont(const TFont& font);
    // A new background colour.
    virtual void ApplyColour(TColor colour);
    // The background the control is drawn on: its own colour, or for a control that takes its
    // parent's (labels, panels, buttons) the parent's; none leaves the system's.
    std::optional<TColor> Background() const;

    // Every message of the window: the behaviour all controls share (hand cursor, key preview,
    // the colours of child controls), then Message, then the class's own handling.
    LRESULT Route(UINT message, WPARAM wParam, LPARAM lParam);
    // The class's own handling of a message (for a subclassed window, the system class's).
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

    // The form the control is on (itself for a form), or null.
    TForm* Form() const;
    // For a form: the control that has the focus while the form is active, or had it when the
    // form was last active.
    virtual HWND FocusedChild() const { return nullptr; }

    TControl& owner;
    HWND window = nullptr;
    HFONT font = nullptr;
    // The colour the control's text is drawn in, from its font.
    std::optional<TColor> textColour;
    // A colour of its own (SetColor); otherwise the parent's, where the control takes it.
    std::optional<TColor> colour;
    bool ownFont = false;
    bool handCursor = false;

protected:
    // A message for this control before the common handling's default; a value answers it.
    virtual std::optional<LRESULT> Message(UINT, WPARAM, LPARAM) { return std::nullopt; }
    // A character key on its way into the control, after the form's key preview; false swallows
    // it. `key` may be changed.
    virtual bool KeyPress(char&) { return true; }
    // Whether the control is drawn on its parent's background when it has no colour of its own.
    virtual bool TakesParentColour() const { return true; }
    // The answer to a WM_CTLCOLOR... message for this control, whose default answer is `brush`.
    virtual LRESULT Colours(HDC dc, LRESULT brush);
    // Paints the whole client area in the control's background (the button face by default).
    LRESULT FillBackground(HDC dc);
    // A character key (WM_CHAR) as the handlers take it: the form's key preview, then KeyPress.
    // The character to pass on, or none when a handler swallowed the key.
    std::optional<WPARAM> TakeKey(WPARAM character);
    // A character that the handlers let through, into the control (the class's own handling).
    virtual LRESULT Typed(WPARAM character, LPARAM lParam) {
        return Default(WM_CHAR, character, lParam);
    }

private:
    static LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam, UINT_PTR id, DWORD_PTR data);
    LRESULT CharMessage(WPARAM wParam, LPARAM lParam);
    void MoveFocusByTab(bool backwards);

    bool subclassed_ = false;
    // While the drawing is held, whether the control is visible.
    std::optional<bool> visibleWhileHeld_;
    bool tabTaken_ = false;
    HBRUSH brush_ = nullptr;
    TColor brushColour_ = 0;
};

// The control that `window` belongs to, or null for a window that is none of ours.
NativeControl* NativeOf(HWND window);

} // namespace kxr::detail

namespace kxr::win32 {

// The window of a control, and the window its children go into (none for no parent).
inline HWND WindowOf(const TControl& control) {
    return control.Native().window;
}
inline HWND ClientOf(const TControl* parent) {
    return parent ? parent->Native().Client() : nullptr;
}

// The system colour or plain colour a TColor stands for.
COLORREF ToColorRef(TColor colour);
// Bytes of the ANSI code page as UTF-16, and back (a character the page lacks becomes "?").
std::wstring Wide(std::string_view bytes);
std::string Ansi(std::wstring_view text);
// A text received from the device as shown: control characters as their markers.
std::wstring Shown(std::string_view bytes, LineBreaks lineBreaks);
// A window's text (a caption, an edit box's contents) as the window holds it.
std::wstring WindowText(HWND window);

} // namespace kxr::win32
