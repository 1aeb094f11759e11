#pragma once

// What a test does to the stand-in's windows and reads from them, as a user would: presses,
// typing and keys through the backend's own event path, message boxes answered, the message
// loop run until a condition holds, and what the screen shows. Each windowing backend has its
// own driver; the tests that use only this and platform/include/kxr/ run on every backend.
#include <kxr/Controls.h>
#include <kxr/Graphics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kxr {
class TControl;
class TForm;
class TRichEdit;
} // namespace kxr

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }  // one past the last column
    int Bottom() const { return top + height; } // one past the last row
    Point Centre() const { return {left + width / 2, top + height / 2}; }
    bool Contains(const Rect& r) const {
        return r.left >= left && r.top >= top && r.Right() <= Right() && r.Bottom() <= Bottom();
    }
    bool Overlaps(const Rect& r) const {
        return r.left < Right() && left < r.Right() && r.top < Bottom() && top < r.Bottom();
    }
    bool operator==(const Rect&) const = default;
};

enum class Button { Left, Right, Middle };

// Modifier keys held with a key or a press.
enum Modifier : unsigned { NoModifier = 0, Shift = 1, Ctrl = 2, Alt = 4 };

enum class NamedKey { Enter, KeypadEnter, Escape, Backspace };

// A message box as it showed up.
struct ShownBox {
    std::string title; // UTF-8
    std::string text;  // UTF-8, lines broken by "\n"
    enum class Icon { None, Stop, Other } icon = Icon::None;
    int buttons = 0;
    bool picturesOnButtons = false;
    Rect frame; // on the screen
};

// Answers the message boxes that show up while it lives: each is recorded, `whileOpen` runs
// with it open, then it is dismissed with its first button, so a modal wait comes back.
class BoxWatcher {
public:
    virtual ~BoxWatcher() = default;
    const std::vector<ShownBox>& Boxes() const { return boxes_; }
    std::function<void(const ShownBox&)> whileOpen;
    // When set, a box stays up (its modal loop running) until this holds; it is asked every
    // few milliseconds from that loop.
    std::function<bool()> dismissWhen;

protected:
    std::vector<ShownBox> boxes_;
};

// A save dialog as it showed up.
struct ShownSaveDialog {
    std::string title;    // UTF-8
    std::string fileName; // what its file name box held when it opened, UTF-8
};

// Answers the system's save dialogs that show up while it lives, as a user does: each is
// recorded, then the answer is put into its file name box over what was there and confirmed
// with the dialog's Save button; with no answer, the dialog is cancelled with Escape.
class SaveDialogWatcher {
public:
    virtual ~SaveDialogWatcher() = default;
    const std::vector<ShownSaveDialog>& Dialogs() const { return dialogs_; }

protected:
    std::vector<ShownSaveDialog> dialogs_;
};

// A pop-up menu as it showed up, and whether the entry asked for was chosen.
struct ShownMenu {
    std::vector<std::string> entries; // captions without mnemonics or shortcuts; no separators
    bool chosen = false;
};

// Notes the order in which the given controls are shown.
class ShowRecorder {
public:
    virtual ~ShowRecorder() = default;
    const std::vector<kxr::TControl*>& Order() const { return order_; }

protected:
    std::vector<kxr::TControl*> order_;
};

// Counts the times a control is drawn (its paint events) while the counter lives.
class PaintCounter {
public:
    virtual ~PaintCounter() = default;
    int Count() const { return count_; }

protected:
    int count_ = 0;
};

struct ShownFont {
    std::string family;
    int pixelHeight = 0;
    bool fixedPitch = false;
};

class UiDriver {
public:
    // The driver of the backend this test program is built with.
    static UiDriver& Get();
    virtual ~UiDriver() = default;

    // --- input, through the backend's event path -----------------------------------------
    // Press and release of `button` at `at`, in the control's client coordinates.
    virtual void Click(kxr::TControl& control, Point at, Button button = Button::Left,
                       unsigned modifiers = NoModifier) = 0;
    // Click in the middle of the control.
    void Click(kxr::TControl& control, Button button = Button::Left);
    // A press at `from` released at `to`.
    virtual void Drag(kxr::TControl& control, Point from, Point to,
                      Button button = Button::Left) = 0;
    // Two clicks that make a double click.
    virtual void DoubleClick(kxr::TControl& control, Point at, Button button = Button::Left) = 0;
    // Each character of `text` typed as a key on `control` (which has or takes the focus); returns
    // once the program has taken every key.
    virtual void Type(kxr::TControl& control, const std::string& text,
                      unsigned modifiers = NoModifier) = 0;
    virtual void Key(kxr::TControl& control, NamedKey key, unsigned modifiers = NoModifier) = 0;
    // Each character of `text` (ASCII letters and digits, "\r" for Enter, "\b" for Backspace,
    // "\x01" for Ctrl+A) pressed at once, as a scanner or a program that types presses keys:
    // they wait in the queue together, and the program takes them as its message loop runs.
    // Returns at once.
    virtual void TypeAhead(kxr::TControl& control, const std::string& text) = 0;
    // `text` (ASCII) put on the system's clipboard, then Ctrl+V pressed on `control`, as the user
    // pastes it.
    virtual void Paste(kxr::TControl& control, const std::string& text) = 0;
    // The text on the system's clipboard, as a program that pastes it would get it.
    virtual std::u16string ClipboardText() = 0;

    // --- time ------------------------------------------------------------------------------
    // Handles messages until `done` holds (true) or `limitMs` passes (false).
    virtual bool PumpUntil(const std::function<bool()>& done, int limitMs = 3000) = 0;
    // Handles messages for `ms` milliseconds, sleeping while none comes: what the program does
    // meanwhile costs what it costs, and the wait itself next to nothing.
    virtual void PumpFor(int ms) = 0;
    // Runs `action` from the message loop `ms` milliseconds from now.
    virtual void After(int ms, std::function<void()> action) = 0;
    // Makes the main loop that runs `ms` milliseconds from now return 99: a bound on a test
    // that runs the program's own loop.
    virtual void EndLoopAfter(int ms) = 0;
    // Forgets a request to end the program, so that the next test starts afresh.
    virtual void ResetApplication() = 0;

    // --- message boxes and showing -------------------------------------------------------------
    virtual std::unique_ptr<BoxWatcher> WatchBoxes() = 0;
    virtual std::unique_ptr<ShowRecorder> RecordShows(std::vector<kxr::TControl*> controls) = 0;
    virtual std::unique_ptr<PaintCounter> CountPaints(kxr::TControl& control) = 0;
    // Whether a pop-up menu is open.
    virtual bool MenuIsOpen() = 0;
    // A right click at `at` on the control, then, in the pop-up menu that opens, a left click on
    // the entry `caption`, as a user chooses from a menu; returns once what the entry does is
    // done (the dialogs and boxes it opens answered by their watchers, set up before). With no
    // such entry the menu is closed unchosen; with no menu, `entries` is empty.
    virtual ShownMenu ChooseFromMenu(kxr::TControl& control, Point at,
                                     const std::string& caption) = 0;
    // Answers the save dialogs that open while the watcher lives with `fileName` (UTF-8), or
    // cancels them when it is empty.
    virtual std::unique_ptr<SaveDialogWatcher> AnswerSaveDialogs(std::string fileName) = 0;

    // --- what the screen shows ---------------------------------------------------------------
    // The caption of a label, button or edit box as shown.
    virtual std::u16string ShownCaption(const kxr::TControl& control) = 0;
    // The text as shown, line breaks as "\n".
    virtual std::u16string ShownText(const kxr::TRichEdit& view) = 0;
    // The colour of each character shown (line breaks left out), as plain RGB colours.
    virtual std::vector<kxr::TColor> ShownColours(const kxr::TRichEdit& view) = 0;
    // Where character `column` of displayed line `line` is drawn, in client coordinates.
    virtual Rect CharacterRect(const kxr::TRichEdit& view, int line, int column) = 0;
    // How far the view has scrolled down, and how high its whole text is, in pixels.
    virtual int ScrollOffset(const kxr::TRichEdit& view) = 0;
    virtual int TextHeight(const kxr::TRichEdit& view) = 0;
    virtual bool ShowsScrollBars(const kxr::TRichEdit& view) = 0;
    // The area the control draws its content in, in its own client coordinates.
    virtual Rect ClientRect(const kxr::TControl& control) = 0;
    // Whether the control is on the screen (it and all its parents visible).
    virtual bool IsShown(const kxr::TControl& control) = 0;
    // Whether Tab can reach the control.
    virtual bool TabReaches(const kxr::TControl& control) = 0;
    virtual kxr::TCursor ShownCursor(const kxr::TControl& control) = 0;
    virtual ShownFont FontOf(const kxr::TControl& control) = 0;
    // Whether every character of `text` has a glyph in the control's font.
    virtual bool FontHasGlyphs(const kxr::TControl& control, const std::u16string& text) = 0;
    // How wide `text` is drawn in the control's font, in pixels.
    virtual int TextWidth(const kxr::TControl& control, const std::u16string& text) = 0;
    // What a system colour (clBtnFace and the like) is in the current colour scheme.
    virtual kxr::TColor SystemColour(kxr::TColor colour) = 0;
    // Text and background colours as drawn, as plain RGB colours.
    virtual kxr::TColor TextColour(const kxr::TControl& control) = 0;
    virtual kxr::TColor BackgroundColour(const kxr::TControl& control) = 0;
    // A button drawn pressed.
    virtual bool ShownDown(const kxr::TControl& button) = 0;
    // The form's outer frame on the screen, and the screen itself.
    virtual Rect FrameOnScreen(const kxr::TForm& form) = 0;
    virtual Rect Screen() = 0;
    // The screen's pixels per inch as the windows are drawn (96 when the layout's pixels are the
    // screen's). Every size the driver gives or takes is in the layout's pixels whatever this is.
    virtual int ScreenDpi() = 0;
    // Resizes the form's window as the user would drag its border.
    virtual void ResizeWindow(kxr::TForm& form, int width, int height) = 0;
    // Presses the form's close box: the request to close that the system sends the window.
    // Returns once the window has had it.
    virtual void PressCloseBox(kxr::TForm& form) = 0;
    // The window caption and the name the desktop shows for the program's window (task bar).
    virtual std::string WindowCaption(const kxr::TForm& form) = 0;
    virtual std::string TaskBarName(const kxr::TForm& form) = 0;
};

// The colour as plain RGB (0x00BBGGRR), for comparing with what the driver reads.
constexpr kxr::TColor Rgb(int r, int g, int b) {
    return static_cast<kxr::TColor>(r) | (static_cast<kxr::TColor>(g) << 8) |
           (static_cast<kxr::TColor>(b) << 16);
}
