/*
 * Carries out the link's display requests on window controls that it refers to but does not own.
 */
#include "WindowLinkScreen.h"

#include <kxr/Dialogs.h>
#include <kxr/Label.h>
#include <kxr/RichEdit.h>

using namespace kxr;

void WindowLinkScreen::ShowStatus(const std::string& text) {
    status_.SetCaption(text);
}

void WindowLinkScreen::RevealConsole() {
    for (TControl* control : console_)
        control->SetVisible(true);
    log_.Clear();
    // Comes after the loop, because a hidden box could not take the focus.
    commandBox_.SetFocus();
}

void WindowLinkScreen::ShowNotFound(const std::string& message) {
    ShowMessage(message);
}
