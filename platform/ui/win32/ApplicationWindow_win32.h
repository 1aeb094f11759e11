#pragma once

#include <string>
#include <windows.h>

namespace kxr::win32 {

// The application's hidden owner window, as a program of the windowing library the console was
// written against has it: every form is owned by it, so the forms have no task-bar buttons of
// their own and the program has one, captioned with the application title. It is a popup
// without size: shown, it puts that button on the task bar and nothing on the screen. Closing
// it from the task bar closes the main form.
class ApplicationWindow {
public:
    // The window, made on first use by the user-interface thread.
    static HWND Handle();
    static void SetTitle(const std::string& title);
    // Shows or hides the task-bar button.
    static void ShowButton(bool shown);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace kxr::win32
