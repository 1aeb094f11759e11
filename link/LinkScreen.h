#pragma once

#include <string>

// What the device link shows of itself: on the console's window, or on a command line's
// standard error. The link decides what and when; a screen only shows it.
class LinkScreen {
public:
    virtual ~LinkScreen() = default;

    // The link's status ("Testing COM3...", "KXR found on COM3", "KXR lost on COM3", or
    // nothing).
    virtual void ShowStatus(const std::string& text) = 0;
    // The keyboard answered the search: the console's controls appear (before the status says
    // where).
    virtual void RevealConsole() = 0;
    // No keyboard answered: tells the user, and returns once the user has taken note.
    virtual void ShowNotFound(const std::string& message) = 0;
};
