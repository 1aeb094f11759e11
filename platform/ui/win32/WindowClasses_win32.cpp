#include "WindowClasses_win32.h"

#include "NativeControl_win32.h"
#include "SystemError_win32.h"

namespace kxr::win32 {

namespace {
const wchar_t* richEditClass = L"RICHEDIT50W";
} // namespace

void RegisterWindowClass(WNDCLASSEXW windowClass, std::string_view purpose) {
    windowClass.cbSize = sizeof windowClass;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        ThrowLastError("RegisterClassExW", purpose);
}

void WindowClasses::Ensure() {
    // Tried until it succeeds: a failure throws, and the next control tries again.
    static bool registered = false;
    if (registered)
        return;
    for (const wchar_t* name : {Form, Panel}) {
        WNDCLASSEXW windowClass{};
        windowClass.lpfnWndProc = &WindowClasses::Procedure;
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // The control paints its background itself, in its colour.
        windowClass.hbrBackground = nullptr;
        windowClass.lpszClassName = name;
        windowClass.style = name == Form ? CS_DBLCLKS : 0;
        if (name == Form) {
            windowClass.hIcon = ProgramIcon(SM_CXICON, SM_CYICON);
            windowClass.hIconSm = ProgramIcon(SM_CXSMICON, SM_CYSMICON);
        }
        // Registered already by an earlier try that failed further on: as good.
        RegisterWindowClass(windowClass, name == Form ? "the forms" : "the panels");
    }
    // Msftedit (rich edit 4.1) where it exists; riched20 (2.0 and 3.0) otherwise.
    if (!LoadLibraryW(L"Msftedit.dll")) {
        if (!LoadLibraryW(L"riched20.dll"))
            ThrowLastError("LoadLibraryW", "the rich edit control (Msftedit.dll, riched20.dll)");
        richEditClass = L"RichEdit20W";
    }
    registered = true;
}

HICON WindowClasses::ProgramIcon(int widthMetric, int heightMetric) {
    // Shared: loaded once by the system and never destroyed.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                         GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_SHARED));
}

const wchar_t* WindowClasses::RichEdit() {
    Ensure();
    return richEditClass;
}

LRESULT CALLBACK WindowClasses::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (detail::NativeControl* control = detail::NativeOf(window))
        return control->Route(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace kxr::win32
