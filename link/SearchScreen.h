#pragma once

#include <string>

// What the device search shows while it runs and when it ends: on the console's window, or on
// a command line's standard error.
class SearchScreen {
public:
    virtual ~SearchScreen() = default;

    // The search status ("Testing COM3...", "KXR found on COM3", or nothing).
    virtual void ShowStatus(const std::string& text) = 0;
    // The keyboard answered: the console's controls appear (before the status says where).
    virtual void RevealConsole() = 0;
    // No keyboard answered: tells the user, and returns once the user has taken note.
    virtual void ShowNotFound(const std::string& message) = 0;
};
