/*
 * Puts status text, a message box or the console controls on screen for its caller; revealing the
 * console also empties the log.
 */
#include "WindowSearchScreen.h"

#include <kxr/Dialogs.h>
#include <kxr/Label.h>
#include <kxr/RichEdit.h>

using namespace kxr;

void WindowSearchScreen::ShowStatus(const std::string& text) {
    status_.SetCaption(text);
}

void WindowSearchScreen::RevealConsole() {
    for (TControl* control : console_)
        control->SetVisible(true);
    log_.Clear();
    commandBox_.SetFocus();
}

void WindowSearchScreen::ShowNotFound(const std::string& message) {
    ShowMessage(message);
}
