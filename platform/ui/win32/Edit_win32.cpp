#include "NativeControl_win32.h"
#include "TypedKeys.h"

#include <kxr/Edit.h>
#include <kxr/ErrorBox.h>
#include <kxr/WinControl.h>

namespace kxr {

namespace {

using detail::BoxKey;
using detail::BoxKeyOf;

bool IsShift(WPARAM key) {
    return key == VK_SHIFT || key == VK_LSHIFT || key == VK_RSHIFT;
}

// An edit control with a sunken border, scrolling sideways as the text grows.
//
// What a key does, and the run of characters typed faster than the box takes them, are the
// rules of TypedKeys.h (Wine's edit control measures every character of its line at every
// insertion). The run gathers the box's own keys that already wait in the queue, and goes in
// before the key that ends it. Every key still passes the key preview and the box's own
// handler, in order; the text the handlers read (Text) is the box's with what waits. Alt with
// a key never comes here as a character: the system makes it a menu key.
struct EditNative : detail::NativeControl {
    EditNative(TEdit& edit, HWND parent) : NativeControl(edit), edit(edit) {
        Attach(CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, 0, 0, 0, 0,
                               parent, nullptr, GetModuleHandleW(nullptr), nullptr),
               true, "an edit box");
        // No length limit: what the user types is sent as typed, however long. (0 is the
        // largest the control allows, not none.)
        if (window)
            SendMessageW(window, EM_SETLIMITTEXT, 0, 0);
    }

    bool KeyPress(char& key) override {
        if (edit.OnKeyPress)
            Guarded([&] { edit.OnKeyPress(&edit, key); });
        return key != 0;
    }

    static bool Held(int key) { return GetKeyState(key) < 0; }

    std::optional<LRESULT> Message(UINT message, WPARAM wParam, LPARAM) override {
        // The control of common controls 5 does not select all with Ctrl+A: the rule does.
        if (message == WM_KEYDOWN &&
            BoxKeyOf(0, Held(VK_CONTROL), Held(VK_MENU), wParam == 'A') == BoxKey::SelectAll) {
            Flush();
            SendMessageW(window, EM_SETSEL, 0, -1);
            return 0;
        }
        return std::nullopt;
    }

    LRESULT Typed(WPARAM character, LPARAM lParam) override {
        switch (
            BoxKeyOf(static_cast<char32_t>(character), Held(VK_CONTROL), Held(VK_MENU), false)) {
        case BoxKey::Nothing:
        case BoxKey::SelectAll:
            return 0;
        case BoxKey::Control:
            Flush();
            return Default(WM_CHAR, character, lParam);
        case BoxKey::Text:
            break;
        }
        typed.Add(static_cast<char16_t>(character));
        TakeTypedAhead();
        Flush();
        return 0;
    }

    // The keys for this box that already wait in the queue, as long as they only type: each
    // character goes through the handlers as it would one by one and joins the pending run. Only
    // the box's own keyboard messages are looked at: the first that is no such key stays in the
    // queue, and so does everything else (data that came in, a timer, another window's message),
    // for the message loop to run in its turn, never inside this key. Each key costs one look at
    // the queue: every call to the system's queue is a round trip to Wine's server.
    void TakeTypedAhead() {
        // The keyboard as the keys of the burst leave it: Shift may change, Ctrl and Alt end it.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        if ((keys[VK_CONTROL] | keys[VK_MENU]) & 0x80)
            return;
        MSG next;
        while (PeekMessageW(&next, window, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) &&
               TakeTyping(next, keys)) {
            // Taken: out of the queue (the first of the box's keys, which it just looked at).
            PeekMessageW(&next, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);
        }
    }

    // Takes `message` when it is a key of the burst for this box; false leaves it to the loop.
    bool TakeTyping(const MSG& message, BYTE (&keys)[256]) {
        if (message.hwnd != window)
            return false;
        switch (message.message) {
        case WM_KEYUP:
            // The control does nothing with a key's release.
            if (IsShift(message.wParam))
                keys[VK_SHIFT] = keys[VK_LSHIFT] = keys[VK_RSHIFT] = 0;
            return true;
        case WM_KEYDOWN: {
            if (IsShift(message.wParam)) {
                keys[VK_SHIFT] = 0x80;
                return true;
            }
            // The character the key types, as the key's translation would make it, without
            // the translation's own message (flag 4: the keyboard's dead-key state stays).
            wchar_t chars[4] = {};
            const int count =
                ToUnicode(static_cast<UINT>(message.wParam),
                          (static_cast<UINT>(message.lParam) >> 16) & 0xFF, keys, chars, 4, 4);
            if (count != 1 || BoxKeyOf(chars[0], false, false, false) != BoxKey::Text)
                return false;
            Take(chars[0], message.lParam);
            return true;
        }
        case WM_CHAR:
            if (BoxKeyOf(static_cast<char32_t>(message.wParam), false, false, false) !=
                BoxKey::Text)
                return false;
            Take(message.wParam, message.lParam);
            return true;
        default:
            return false;
        }
    }

    // A character of the burst, through the handlers, into the run.
    void Take(WPARAM key, LPARAM lParam) {
        const std::optional<WPARAM> character = TakeKey(key);
        if (!character)
            return;
        if (BoxKeyOf(static_cast<char32_t>(*character), false, false, false) == BoxKey::Text) {
            typed.Add(static_cast<char16_t>(*character));
            return;
        }
        Flush();
        Default(WM_CHAR, *character, lParam);
    }

    // What was typed and waits, into the control in one insertion.
    void Flush() {
        if (typed.Empty() || !window)
            return;
        const std::u16string run = typed.Take();
        const std::wstring text(run.begin(), run.end());
        SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }

    bool TakesParentColour() const override { return false; }

    TEdit& edit;
    detail::TypedRun typed;
};

} // namespace

TEdit::TEdit(TWinControl* parent)
    : TControl(parent, std::make_unique<EditNative>(*this, win32::ClientOf(parent))) {
    SetTabStop(true);
}

TEdit::~TEdit() = default;

std::string TEdit::Text() const {
    static_cast<EditNative&>(Native()).Flush();
    HWND window = win32::WindowOf(*this);
    if (!window)
        return {};
    return win32::Ansi(win32::WindowText(window));
}

void TEdit::SetText(const std::string& text) {
    static_cast<EditNative&>(Native()).Flush();
    if (HWND window = win32::WindowOf(*this))
        SetWindowTextW(window, win32::Wide(text).c_str());
}

} // namespace kxr
