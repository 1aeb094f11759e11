/*
 * Writes and reads the clipboard's Unicode text through global memory blocks, opening the
 * clipboard for each call and closing it again.
 */
#include "Win32Clipboard_win32.h"

#include <algorithm>
#include <windows.h>

void PutOnClipboard(const std::string& text) {
    const std::wstring wide(text.begin(), text.end());
    // Room for the closing zero too: "ab" takes 3 * 2 = 6 bytes.
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::copy_n(wide.c_str(), wide.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
        GlobalUnlock(memory);
        OpenClipboard(nullptr);
        EmptyClipboard();
        // Once accepted, the block belongs to the system; it is freed here only when refused.
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
        CloseClipboard();
    }
}

std::u16string TextOnClipboard() {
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
