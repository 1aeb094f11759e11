#include "NativeControl_win32.h"

#include <kxr/Application.h>
#include <kxr/Dialogs.h>
#include <kxr/ErrorBox.h>

namespace kxr {

namespace {

// The system's message box, captioned with the application title. It is owned by the program's
// active window, which takes no input until the box is dismissed; with none active, every
// window of the program waits (task-modal). Its loop ends when it takes a quit request, which
// it posts again for the loop below.
void Box(const std::string& text, UINT icon) {
    HWND owner = GetActiveWindow();
    // Received bytes can reach a box (a port name in an error): none may cut the text off.
    MessageBoxW(owner, win32::Shown(text, LineBreaks::Keep).c_str(),
                win32::Wide(Application->Title()).c_str(),
                MB_OK | icon | (owner ? MB_APPLMODAL : MB_TASKMODAL));
}

} // namespace

void ShowMessage(const std::string& text) {
    if (Application->Terminated())
        return; // the quit request closes the box as soon as it would open
    Box(text, 0);
}

void ShowErrorBox(const std::string& message) {
    Box(ErrorBoxText(message), MB_ICONSTOP);
}

} // namespace kxr
