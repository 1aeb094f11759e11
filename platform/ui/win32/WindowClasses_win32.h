#pragma once

#include <string_view>
#include <windows.h>

namespace kxr::win32 {

// Registers a window class of this program, `windowClass` with its size and instance filled in
// here. A class that is registered already (by an earlier try, or by another thread) is as good;
// any other failure throws ESystemError naming the call and `purpose` ("the timers' window").
void RegisterWindowClass(WNDCLASSEXW windowClass, std::string_view purpose);

// The window classes of the backend's controls, registered once per process: forms and panels,
// with one procedure that hands each message to the window's control. Also loads the rich edit
// control.
class WindowClasses {
public:
    static constexpr wchar_t Form[] = L"KxrForm";
    static constexpr wchar_t Panel[] = L"KxrPanel";

    // Registers the classes and loads the rich edit library, the first time only.
    static void Ensure();
    // The program's own icon (its icon resource 1) at the size of the given system metrics
    // (SM_CXICON and SM_CYICON, or the small ones), for its windows and their task-bar button;
    // none for a program without one (the system's default shows).
    static HICON ProgramIcon(int widthMetric, int heightMetric);
    // The class of the rich edit control that loaded: Msftedit's RICHEDIT50W, or riched20's
    // RichEdit20W where that is missing.
    static const wchar_t* RichEdit();

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace kxr::win32
