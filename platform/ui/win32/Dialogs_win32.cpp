#include "MessageBox.h"
#include "NativeControl_win32.h"
#include "SystemError_win32.h"

#include <kxr/Application.h>
#include <kxr/Dialogs.h>
#include <kxr/ErrorBox.h>
#include <kxr/Exceptions.h>

#include <algorithm>
#include <commdlg.h>
#include <cstdio>
#include <vector>

namespace kxr {

namespace {

// The system's message box, captioned with the application title. It is owned by the program's
// active window, which takes no input until the box is dismissed; with none active, every
// window of the program waits (task-modal). Its loop ends when it takes a quit request, which
// it posts again for the loop below.
void Box(const std::string& text, UINT icon) {
    HWND owner = GetActiveWindow();
    // Received bytes can reach a box (a port name in an error): none may cut the text off.
    if (!MessageBoxW(owner, win32::Shown(text, LineBreaks::Keep).c_str(),
                     win32::Wide(Application->Title()).c_str(),
                     MB_OK | icon | (owner ? MB_APPLMODAL : MB_TASKMODAL)))
        win32::ThrowLastError("MessageBoxW", text);
}

} // namespace

void detail::ShowMessageBox(const std::string& text) {
    Box(text, 0);
}

bool PromptForSaveFileName(std::string& fileName, const std::string& filter,
                           const std::string& defaultExt, const std::string& title) {
    // The common dialog takes the filter's parts separated by NUL, with a second NUL at the end.
    std::string filters = filter;
    std::replace(filters.begin(), filters.end(), '|', '\0');
    filters.append(2, '\0');
    // Room for the longest path the dialog gives.
    std::vector<char> name(32768, '\0');
    std::copy_n(fileName.begin(), std::min(fileName.size(), name.size() - 1), name.begin());
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    // The program's working folder stays where it was, whatever folder the user went to.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST |
                   OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&dialog)) {
        if (const DWORD error = CommDlgExtendedError(); error != 0) {
            char code[16];
            std::snprintf(code, sizeof code, "%04lX", static_cast<unsigned long>(error));
            throw Exception(std::string("The save dialog failed (error ") + code + ")");
        }
        return false; // cancelled
    }
    fileName = name.data();
    return true;
}

void ShowErrorBox(const std::string& message) {
    Box(ErrorBoxText(message), MB_ICONSTOP);
}

} // namespace kxr
