#include "ApplicationWindow_win32.h"

#include "NativeControl_win32.h"
#include "ScreenCentre.h"
#include "SystemError_win32.h"
#include "WindowClasses_win32.h"

#include <kxr/Application.h>
#include <kxr/Form.h>

namespace kxr::win32 {

namespace {
constexpr wchar_t ClassName[] = L"KxrApplication";
} // namespace

HWND ApplicationWindow::Handle() {
    // Made once; a failure throws, and the next call tries again.
    static HWND window = nullptr;
    if (window)
        return window;
    WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = &ApplicationWindow::Procedure;
    windowClass.lpszClassName = ClassName;
    // Its button on the task bar shows the program's icon: Windows takes it from the
    // window class (a Linux desktop takes it from the desktop entry the package installs).
    windowClass.hIcon = WindowClasses::ProgramIcon(SM_CXICON, SM_CYICON);
    windowClass.hIconSm = WindowClasses::ProgramIcon(SM_CXSMICON, SM_CYSMICON);
    RegisterWindowClass(windowClass, "the application's window");
    // No bigger than a point, at the centre of the screen, so that a box the system centres on
    // it is centred on the screen.
    const detail::ScreenCorner centre = detail::CentredOn(
        {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, 0, 0);
    window = CreateWindowExW(0, ClassName, Wide(Application->Title()).c_str(),
                             WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                             centre.x, centre.y, 0, 0, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!window)
        ThrowLastError("CreateWindowExW", "the application's window");
    return window;
}

void ApplicationWindow::SetTitle(const std::string& title) {
    if (!SetWindowTextW(Handle(), Wide(title).c_str()))
        ThrowLastError("SetWindowTextW", "the application's title");
}

void ApplicationWindow::ShowButton(bool shown) {
    // Whether it was visible before, not a failure.
    ShowWindow(Handle(), shown ? SW_SHOWNOACTIVATE : SW_HIDE);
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
