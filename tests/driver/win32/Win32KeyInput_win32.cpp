#include "Win32KeyInput_win32.h"

#include "UiDriver.h"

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
