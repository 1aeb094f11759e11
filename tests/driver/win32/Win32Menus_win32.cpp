/*
 * Finds a visible pop-up menu that OwnWindow accepts among the top-level windows, and picks an
 * entry from it by caption. The menu's handle comes from its window, the entries other than
 * separators are recorded in the ShownMenu, and the choice is made by posting mouse messages at
 * the entry's centre.
 */
#include "Win32Menus_win32.h"

#include "WindowText_win32.h"

#include <algorithm>

HWND ShownMenuWindow() {
    for (HWND menu = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); menu;
         menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) {
        if (OwnWindow(menu) && IsWindowVisible(menu))
            return menu;
    }
    return nullptr;
}

bool ThreadInMenu() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) &&
           (info.flags & (GUI_POPUPMENUMODE | GUI_INMENUMODE)) != 0;
}

void ChooseFromShownMenu(HWND window, const std::string& caption, ShownMenu& shown) {
    const auto menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    const int count = menu ? GetMenuItemCount(menu) : 0;
    // Stays -1 when there is no menu handle or no enabled entry matches; of several matches the
    // last one wins.
    int wanted = -1;
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STATE;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item);
        if (item.fType & MFT_SEPARATOR)
            continue;
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        std::wstring entry = text;
        // The shortcut after the tab and the mnemonic mark go, so "&Save\tCtrl+S" is compared as
        // "Save".
        entry = entry.substr(0, entry.find(L'\t'));
        std::erase(entry, L'&');
        shown.entries.push_back(Utf8(entry));
        if (shown.entries.back() == caption && !(item.fState & MFS_DISABLED))
            wanted = i;
    }
    RECT rect{};
    if (wanted < 0 || !GetMenuItemRect(nullptr, menu, static_cast<UINT>(wanted), &rect)) {
        EndMenu();
        return;
    }
    // The menu's loop takes mouse messages in screen coordinates, whichever window they are
    // for (it holds the capture), as the system delivers them while a menu is open.
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // Posted, not sent: the menu's loop takes them after this function returns, so `chosen` means
    // the click is queued.
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    shown.chosen = true;
}
