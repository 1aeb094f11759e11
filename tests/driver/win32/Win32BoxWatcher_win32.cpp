/*
 * Finds the message boxes its thread is showing, writes down what each one says and looks like,
 * and presses its first button. A repeating DriverWindow timer calls Look, which gets the boxes
 * from ShownBoxes, has Record describe the new ones and posts the click. The map answered_ carries
 * the state between ticks: it tells new boxes from known ones and holds the button still to be
 * pressed.
 */
#include "Win32BoxWatcher_win32.h"

#include "DriverWindow_win32.h"
#include "NativeControl_win32.h"
#include "WindowText_win32.h"

#include <dlgs.h>
#include <string>
#include <vector>

namespace {

// EnumChildWindows also visits the children of children. The callback captures nothing, so the
// vector travels through the LPARAM.
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

// The message boxes of this thread that are on the screen, in z-order: its dialogs but the
// file dialogs, which have a file name box.
std::vector<HWND> ShownBoxes() {
    std::vector<HWND> boxes;
    for (HWND box = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); box;
         box = FindWindowExW(nullptr, box, L"#32770", nullptr)) {
        // FindWindowExW walks the top-level windows of the whole desktop, so dialogs of other
        // threads and programs have to be sorted out here.
        if (GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId() &&
            IsWindowVisible(box) && !GetDlgItem(box, cmb13) && !GetDlgItem(box, edt1))
            boxes.push_back(box);
    }
    return boxes;
}

} // namespace

Win32BoxWatcher::Win32BoxWatcher() {
    timer_ = DriverWindow::Get().Schedule(
        10, [this] { Look(); }, true);
}

Win32BoxWatcher::~Win32BoxWatcher() {
    DriverWindow::Get().Cancel(timer_);
}

void Win32BoxWatcher::Look() {
    for (HWND box : ShownBoxes()) {
        if (!answered_.count(box))
            answered_[box] = Record(box);
        // A reference into the map: setting it to null below marks the box as pressed. While
        // dismissWhen does not hold, the button stays and the next tick asks again.
        HWND& button = answered_[box];
        // Dismissed as a user does it: a press and a release of the left button on the button.
        if (button && (!dismissWhen || dismissWhen())) {
            // Posted, not sent, so that Look returns before the box's own loop handles the click
            // and closes it.
            PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            button = nullptr;
        }
    }
    // A handle that is gone may come back for another box.
    std::erase_if(answered_, [](const auto& entry) { return !IsWindow(entry.first); });
}

HWND Win32BoxWatcher::Record(HWND box) {
    ShownBox shown;
    shown.title = Utf8(kxr::win32::WindowText(box));
    HWND firstButton = nullptr;
    for (HWND child : Children(box)) {
        if (!IsWindowVisible(child))
            continue;
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        // The static control's type is a number in the low style bits, not a flag, so it is
        // compared after masking.
        if (IsClass(child, L"Static") && (style & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            if (!icon)
                continue;
            // The system's icons are shared and loading one again gives the same handle, so
            // comparing handles is enough to recognise it.
            const HICON stop = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_HAND));
            shown.icon = icon == stop ? ShownBox::Icon::Stop : ShownBox::Icon::Other;
        } else if (IsClass(child, L"Static")) {
            std::wstring text = kxr::win32::WindowText(child);
            // Each pass shortens one line break, "a\r\nb" to "a\nb", until none is left.
            for (std::size_t at; (at = text.find(L"\r\n")) != std::wstring::npos;)
                text.replace(at, 2, L"\n");
            if (!text.empty())
                shown.text = Utf8(text);
        } else if (IsClass(child, L"Button")) {
            ++shown.buttons;
            if (!firstButton)
                firstButton = child;
            // A button may hold an image without having the style for it, so both are asked.
            const bool picture = (style & (BS_ICON | BS_BITMAP)) != 0 ||
                                 SendMessageW(child, BM_GETIMAGE, IMAGE_ICON, 0) != 0 ||
                                 SendMessageW(child, BM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
            shown.picturesOnButtons = shown.picturesOnButtons || picture;
        }
    }
    RECT frame{};
    GetWindowRect(box, &frame);
    // Turns edges into position and size: left 100 and right 400 give a width of 300.
    shown.frame = {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
    boxes_.push_back(shown);
    // Called while the box is still up, before Look posts the click.
    if (whileOpen)
        whileOpen(boxes_.back());
    return firstButton;
}
