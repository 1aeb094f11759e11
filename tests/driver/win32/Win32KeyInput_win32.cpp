#include "Win32KeyInput_win32.h"

#include "DriverWindow_win32.h"
#include "NativeControl_win32.h"
#include "UiDriver.h"

#include <algorithm>

namespace {

// The key releases the thread's message loop has taken since the count was last reset.
std::size_t keysUp = 0;

LRESULT CALLBACK CountKeysUp(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE &&
        (message->message == WM_KEYUP || message->message == WM_SYSKEYUP))
        ++keysUp;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

void AddKey(std::vector<INPUT>& keys, WORD code, unsigned modifiers, bool extended) {
    const auto key = [&](WORD vk, bool up, bool ext) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (ext ? KEYEVENTF_EXTENDEDKEY : 0);
        keys.push_back(input);
    };
    const std::pair<unsigned, WORD> held[] = {
        {Shift, VK_SHIFT}, {Ctrl, VK_CONTROL}, {Alt, VK_MENU}};
    for (const auto& [modifier, vk] : held)
        if (modifiers & modifier)
            key(vk, false, false);
    key(code, false, extended);
    key(code, true, extended);
    for (const auto& [modifier, vk] : held)
        if (modifiers & modifier)
            key(vk, true, false);
}

void AddNamedKey(std::vector<INPUT>& keys, NamedKey key, unsigned modifiers) {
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
    AddKey(keys, code, modifiers, extended);
}

void AddCharacter(std::vector<INPUT>& keys, wchar_t c, unsigned modifiers) {
    const SHORT scan = VkKeyScanW(c);
    if (scan == -1) {
        // No key of the layout types it: the system's input of a character of its own.
        for (const DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = static_cast<WORD>(c);
            input.ki.dwFlags = KEYEVENTF_UNICODE | up;
            keys.push_back(input);
        }
        return;
    }
    // The layout's shift state for the character: 1 Shift, 2 Ctrl, 4 Alt.
    const int state = HIBYTE(scan);
    unsigned needed = modifiers;
    if (state & 1)
        needed |= Shift;
    if (state & 2)
        needed |= Ctrl;
    if (state & 4)
        needed |= Alt;
    AddKey(keys, LOBYTE(scan), needed);
}

void TakeKeyboard(kxr::TControl& control) {
    HWND window = kxr::win32::WindowOf(control);
    HWND root = GetAncestor(window, GA_ROOT);
    if (GetForegroundWindow() != root)
        SetForegroundWindow(root);
    if (GetFocus() != window)
        SetFocus(window);
}

void SendKeys(kxr::TControl& control, const std::vector<INPUT>& keys) {
    TakeKeyboard(control);
    DriverWindow::Get().Flush();
    // Every key goes down and comes up; the releases are counted as the loop takes them.
    const auto releases =
        static_cast<std::size_t>(std::count_if(keys.begin(), keys.end(), [](const INPUT& in) {
            return (in.ki.dwFlags & KEYEVENTF_KEYUP) != 0;
        }));
    keysUp = 0;
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &CountKeysUp, nullptr, GetCurrentThreadId());
    SendInput(static_cast<UINT>(keys.size()), const_cast<INPUT*>(keys.data()), sizeof(INPUT));
    // Wine delivers a key in a fraction of a millisecond: the wait grows with their number.
    DriverWindow::Pump([&] { return keysUp >= releases; }, 3000 + 2 * static_cast<int>(releases));
    UnhookWindowsHookEx(hook);
    DriverWindow::Get().Flush();
}
