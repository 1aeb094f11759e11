/*
 * Records the order in which controls are shown, through a WH_CALLWNDPROC hook on the current
 * thread that lasts as long as the recorder. The hook procedure has no context argument, so it
 * reaches the recorder through `current`.
 */
#include "Win32ShowRecorder_win32.h"

#include "NativeControl_win32.h"

namespace {
// The recorder whose hook runs; one at a time.
Win32ShowRecorder* current = nullptr;
} // namespace

Win32ShowRecorder::Win32ShowRecorder(std::vector<kxr::TControl*> controls)
    : controls_(std::move(controls)) {
    current = this;
    hook_ =
        SetWindowsHookExW(WH_CALLWNDPROC, &Win32ShowRecorder::Hook, nullptr, GetCurrentThreadId());
}

Win32ShowRecorder::~Win32ShowRecorder() {
    if (hook_)
        UnhookWindowsHookEx(hook_);
    if (current == this)
        current = nullptr;
}

LRESULT CALLBACK Win32ShowRecorder::Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && current) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // A true wParam means showing; hiding is ignored. A control shown twice is listed twice.
        if (sent->message == WM_SHOWWINDOW && sent->wParam) {
            for (kxr::TControl* control : current->controls_) {
                if (kxr::win32::WindowOf(*control) == sent->hwnd)
                    current->order_.push_back(control);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
