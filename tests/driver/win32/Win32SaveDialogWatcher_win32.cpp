#include "Win32SaveDialogWatcher_win32.h"

#include "DriverWindow_win32.h"
#include "NativeControl_win32.h"
#include "Win32KeyInput_win32.h"
#include "WindowText_win32.h"

#include <dlgs.h>
#include <vector>

namespace {

// The edit box of a file name box: the box itself, or the one inside its combo box (and
// inside the combo box inside a ComboBoxEx32).
HWND EditOf(HWND box) {
    wchar_t name[32] = {};
    GetClassNameW(box, name, 32);
    if (_wcsicmp(name, L"Edit") == 0)
        return box;
    for (HWND inner = box; inner; inner = FindWindowExW(inner, nullptr, L"ComboBox", nullptr)) {
        if (HWND edit = FindWindowExW(inner, nullptr, L"Edit", nullptr))
            return edit;
    }
    return nullptr;
}

} // namespace

Win32SaveDialogWatcher::Win32SaveDialogWatcher(std::string fileName)
    : fileName_(std::move(fileName)) {
    timer_ = DriverWindow::Get().Schedule(
        10, [this] { Look(); }, true);
}

Win32SaveDialogWatcher::~Win32SaveDialogWatcher() {
    DriverWindow::Get().Cancel(timer_);
}

void Win32SaveDialogWatcher::Look() {
    for (HWND dialog = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); dialog;
         dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) {
        if (!OwnWindow(dialog) || !IsWindowVisible(dialog) || answered_.count(dialog))
            continue;
        // The file name box: the Explorer-style dialog's (a combo box on Windows, an edit
        // box on Wine), or the old one's edit box.
        HWND box = GetDlgItem(dialog, cmb13);
        if (!box)
            box = GetDlgItem(dialog, edt1);
        if (!box)
            continue;
        const HWND edit = EditOf(box);
        answered_.insert(dialog);
        dialogs_.push_back(
            {Utf8(kxr::win32::WindowText(dialog)), Utf8(kxr::win32::WindowText(box))});
        SetForegroundWindow(dialog);
        if (fileName_.empty() || !edit) {
            std::vector<INPUT> keys;
            AddKey(keys, VK_ESCAPE, NoModifier);
            // Taken by the dialog's loop once this look is over.
            SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
        } else {
            // The name put in the file name box over what the dialog suggests, as a paste
            // would, then a click on the Save button, taken by the dialog's loop once this
            // look is over. Typed key by key, the name would depend on which window has the
            // keyboard focus when the dialog's loop takes the keys.
            SetWindowTextW(edit, kxr::win32::Wide(fileName_).c_str());
            PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        }
    }
    std::erase_if(answered_, [](HWND dialog) { return !IsWindow(dialog); });
}
