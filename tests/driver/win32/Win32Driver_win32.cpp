// The test driver of the Win32 backend. The mouse is posted as window messages (Win32Mouse).
// Keys go through the system's input (SendInput, Win32KeyInput): the real key-down, the
// translation into characters with the keyboard state (Shift for "+" or "]"), and delivery to the
// focused control of the foreground window. What is shown is read back from the controls with
// their own messages (Win32Screen).
#include "Dpi_win32.h"
#include "DriverWindow_win32.h"
#include "MessageLoop_win32.h"
#include "NativeControl_win32.h"
#include "UiDriver.h"
#include "Win32BoxWatcher_win32.h"
#include "Win32Clipboard_win32.h"
#include "Win32KeyInput_win32.h"
#include "Win32Menus_win32.h"
#include "Win32Mouse_win32.h"
#include "Win32PaintCounter_win32.h"
#include "Win32SaveDialogWatcher_win32.h"
#include "Win32Screen_win32.h"
#include "Win32ShowRecorder_win32.h"
#include "WindowText_win32.h"

#include <kxr/Application.h>
#include <kxr/Form.h>
#include <kxr/RichEdit.h>

#include <vector>

using namespace kxr;

namespace {

HWND WindowOf(const TControl& control) {
    return win32::WindowOf(control);
}

// Its only state of its own is endLoops_, so one object can serve test after test, provided
// ResetApplication drops the pending loop ends in between.
class Win32Driver : public UiDriver {
public:
    using UiDriver::Click;

    // The last argument of PressMouse tells whether the press is the second one of a double click;
    // here it is a plain press.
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

    // Windows reports a double click as press, release, double-click press, release. The third
    // call passes true for that reason, and each press has its own release.
    void DoubleClick(TControl& control, Point at, Button button) override {
        PressMouse(control, at, button, NoModifier, false);
        ReleaseMouse(control, at, button, NoModifier);
        PressMouse(control, at, button, NoModifier, true);
        ReleaseMouse(control, at, button, NoModifier);
    }

    void Type(TControl& control, const std::string& text, unsigned modifiers) override {
        std::vector<INPUT> keys;
        // The whole text is gathered first and handed to SendKeys once, so the characters go out
        // in the order of the string, each with the same modifiers.
        for (const wchar_t c : win32::Wide(text))
            AddCharacter(keys, c, modifiers);
        SendKeys(control, keys);
    }

    void Key(TControl& control, NamedKey key, unsigned modifiers) override {
        std::vector<INPUT> keys;
        AddNamedKey(keys, key, modifiers);
        SendKeys(control, keys);
    }

    void TypeAhead(TControl& control, const std::string& text) override {
        // The keys through the system's input, all at once, without waiting for the program to
        // take them: they wait in its queue together, as keys from a fast source do.
        TakeKeyboard(control);
        std::vector<INPUT> keys;
        for (const wchar_t c : win32::Wide(text)) {
            // Two control characters stand for editing keys: "\x01\bx" becomes Ctrl+A, Backspace
            // and x, which in an edit control replaces the whole text with x.
            if (c == L'\b')
                AddKey(keys, VK_BACK, NoModifier);
            else if (c == L'\x01')
                AddKey(keys, 'A', Ctrl);
            else
                AddCharacter(keys, c, NoModifier);
        }
        // One call for all the events keeps other input from getting in between them. Nothing is
        // pumped afterwards, so the caller has to handle messages before it can see a result.
        SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    }

    // The text goes on the clipboard before the Ctrl+V that reads it, and replaces whatever the
    // clipboard held.
    void Paste(TControl& control, const std::string& text) override {
        PutOnClipboard(text);
        Type(control, "v", Ctrl);
    }

    std::u16string ClipboardText() override { return TextOnClipboard(); }

    bool PumpUntil(const std::function<bool()>& done, int limitMs) override {
        return DriverWindow::Pump(done, limitMs);
    }

    void PumpFor(int ms) override {
        const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
        // Messages are handled before the clock is read, so even 0 ms gives one round of them.
        for (;;) {
            Application->ProcessMessages();
            const ULONGLONG now = GetTickCount64();
            if (now >= end)
                return;
            // Time is left whenever this is reached, so the difference cannot wrap below zero. The
            // wait ends early when a message comes, and the loop then waits for the rest: after 20
            // of 50 ms, up to 30 more.
            MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
        }
    }

    // The number of the entry is not given out, so the action cannot be cancelled. What it refers
    // to must live until it has run.
    void After(int ms, std::function<void()> action) override {
        DriverWindow::Get().Schedule(ms, std::move(action));
    }

    void EndLoopAfter(int ms) override {
        // The number is kept so that ResetApplication can cancel an end that has not come yet.
        endLoops_.push_back(DriverWindow::Get().Schedule(ms, [] {
            // Only a main loop that still runs; a later test's waits are left alone.
            if (win32::MainLoopRunning())
                PostQuitMessage(99);
        }));
    }

    void ResetApplication() override {
        // Cancelled before messages are handled below, or an end that is already due would still
        // run there. For entries that have run, Cancel finds nothing to erase.
        for (const UINT_PTR id : endLoops_)
            DriverWindow::Get().Cancel(id);
        endLoops_.clear();
        Application->ProcessMessages();
        // Comes last, so that whatever the leftover messages do to the flag does not reach the
        // next test.
        Application->SetTerminated(false);
    }

    // The watcher works for as long as the returned object lives: its constructor starts the timer
    // and its destructor cancels it.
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
        // Declared before the action, which captures it by reference and needs the number to
        // cancel itself.
        UINT_PTR look = 0;
        look = DriverWindow::Get().Schedule(
            10,
            [&] {
                if (HWND menu = ShownMenuWindow()) {
                    // Cancelled before choosing, so that no further tick tries to choose a second
                    // time. Run calls a copy of the action, so erasing the entry from inside it is
                    // allowed.
                    DriverWindow::Get().Cancel(look);
                    ChooseFromShownMenu(menu, caption, shown);
                }
            },
            true);
        Click(control, at, Button::Right, NoModifier);
        // Needed when no menu came up: the action refers to locals of this method and must not run
        // after it returns. In that case `shown` goes back as it was created. After a choice this
        // second Cancel changes nothing.
        DriverWindow::Get().Cancel(look);
        return shown;
    }

    std::unique_ptr<SaveDialogWatcher> AnswerSaveDialogs(std::string fileName) override {
        return std::make_unique<Win32SaveDialogWatcher>(std::move(fileName));
    }

    bool MenuIsOpen() override { return ThreadInMenu(); }

    TColor SystemColour(TColor colour) override { return screen::SystemColour(colour); }

    // This and the reading methods after it look up the control's window and ask that, so they
    // report what is on the screen and not what the control's properties claim.
    std::u16string ShownCaption(const TControl& control) override {
        return screen::ShownCaption(WindowOf(control));
    }

    std::u16string ShownText(const TRichEdit& view) override {
        return screen::ShownText(WindowOf(view));
    }

    std::vector<TColor> ShownColours(const TRichEdit& view) override {
        return screen::ShownColours(WindowOf(view));
    }

    Rect CharacterRect(const TRichEdit& view, int line, int column) override {
        return screen::CharacterRect(WindowOf(view), line, column);
    }

    int ScrollOffset(const TRichEdit& view) override {
        return screen::ScrollOffset(WindowOf(view));
    }

    int TextHeight(const TRichEdit& view) override { return screen::TextHeight(WindowOf(view)); }

    bool ShowsScrollBars(const TRichEdit& view) override {
        return screen::ShowsScrollBars(WindowOf(view));
    }

    Rect ClientRect(const TControl& control) override {
        return screen::ClientRect(WindowOf(control));
    }

    bool IsShown(const TControl& control) override {
        // Windows counts a window as visible only if its parents are too, so a control on a hidden
        // form is not shown.
        return IsWindowVisible(WindowOf(control)) != FALSE;
    }

    bool TabReaches(const TControl& control) override {
        // Taken from the live window's style, so it tells what the window was really given.
        return (GetWindowLongW(WindowOf(control), GWL_STYLE) & WS_TABSTOP) != 0;
    }

    TCursor ShownCursor(const TControl& control) override {
        return screen::ShownCursor(WindowOf(control));
    }

    ShownFont FontOf(const TControl& control) override { return screen::FontOf(WindowOf(control)); }

    bool FontHasGlyphs(const TControl& control, const std::u16string& text) override {
        return screen::FontHasGlyphs(WindowOf(control), text);
    }

    int TextWidth(const TControl& control, const std::u16string& text) override {
        return screen::TextWidth(WindowOf(control), text);
    }

    TColor TextColour(const TControl& control) override {
        return screen::TextColour(WindowOf(control));
    }

    TColor BackgroundColour(const TControl& control) override {
        return screen::BackgroundColour(WindowOf(control));
    }

    bool ShownDown(const TControl& button) override {
        // Only the checked state counts as down; the indeterminate one does not.
        return SendMessageW(WindowOf(button), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    Rect FrameOnScreen(const TForm& form) override { return screen::FrameOnScreen(WindowOf(form)); }

    Rect Screen() override { return screen::Screen(); }

    int ScreenDpi() override { return win32::SystemDpi(); }

    void ResizeWindow(TForm& form, int width, int height) override {
        // The size is that of the whole window, frame included, in device pixels after ToDevice.
        // The two zeros are ignored because of SWP_NOMOVE.
        SetWindowPos(WindowOf(form), nullptr, 0, 0, win32::ToDevice(width), win32::ToDevice(height),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Lets the messages posted by the resize be handled, so the caller finds the new layout.
        DriverWindow::Get().Flush();
    }

    void PressCloseBox(TForm& form) override {
        // What the close box (and Alt+F4) sends the window.
        PostMessageW(WindowOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
        // If closing opens a modal box, that box's loop runs inside this call, which then returns
        // only after the box is gone.
        DriverWindow::Get().Flush();
    }

    std::string WindowCaption(const TForm& form) override {
        return Utf8(win32::WindowText(WindowOf(form)));
    }

    std::string TaskBarName(const TForm& form) override {
        return screen::TaskBarName(WindowOf(form));
    }

private:
    // The numbers from EndLoopAfter, those that have already run included, until ResetApplication
    // empties the list.
    std::vector<UINT_PTR> endLoops_;
};

} // namespace

UiDriver& UiDriver::Get() {
    // Made on the first call and kept until the program ends; callers get a reference and do not
    // own it.
    static Win32Driver driver;
    return driver;
}
