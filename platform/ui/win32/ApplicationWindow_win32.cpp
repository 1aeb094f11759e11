#include "ApplicationWindow_win32.h"

#include "NativeControl_win32.h"
#include "WindowClasses_win32.h"

#include <kxr/Application.h>
#include <kxr/Form.h>

namespace kxr::win32 {

namespace {
constexpr wchar_t ClassName[] = L"KxrApplication";
} // namespace

HWND ApplicationWindow::Handle() {
    static HWND window = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &ApplicationWindow::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = ClassName;
        // Its button on the task bar shows the program's icon: Windows takes it from the
        // window class (a Linux desktop takes it from the desktop entry the package installs).
        windowClass.hIcon = WindowClasses::ProgramIcon(SM_CXICON, SM_CYICON);
        windowClass.hIconSm = WindowClasses::ProgramIcon(SM_CXSMICON, SM_CYSMICON);
        RegisterClassExW(&windowClass);
        // At the centre of the screen, so that a box centred on it is centred on the screen.
        return CreateWindowExW(0, ClassName, Wide(Application->Title()).c_str(),
                               WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU |
                                   WS_MINIMIZEBOX,
                               GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                               0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }();
    return window;
}

void ApplicationWindow::SetTitle(const std::string& title) {
    if (HWND window = Handle())
        SetWindowTextW(window, Wide(title).c_str());
}

void ApplicationWindow::ShowButton(bool shown) {
    if (HWND window = Handle())
        ShowWindow(window, shown ? SW_SHOWNOACTIVATE : SW_HIDE);
}

LRESULT CALLBACK ApplicationWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == WM_CLOSE) {
        // The task bar's close: the program ends as when its main window is closed.
        if (TForm* form = Application->MainForm())
            form->Close();
        else
            Application->Terminate();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace kxr::win32
