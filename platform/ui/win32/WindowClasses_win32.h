#pragma once

#include <windows.h>

namespace kxr::win32 {

// The window classes of the backend's controls, registered once per process: forms and panels,
// with one procedure that hands each message to the window's control. Also loads the rich edit
// control.
class WindowClasses {
public:
    static constexpr wchar_t Form[] = L"KxrForm";
    static constexpr wchar_t Panel[] = L"KxrPanel";

    // Registers the classes and loads the rich edit library, the first time only.
    static void Ensure();
    // The class of the rich edit control that loaded: Msftedit's RICHEDIT50W, or riched20's
    // RichEdit20W where that is missing.
    static const wchar_t* RichEdit();

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace kxr::win32
