#pragma once

#include "UiDriver.h"

#include <windows.h>

// Notes the order in which the given controls' windows are shown, from the WM_SHOWWINDOW the
// system sends each of them (seen through a hook on the thread's window procedures).
class Win32ShowRecorder : public ShowRecorder {
public:
    explicit Win32ShowRecorder(std::vector<kxr::TControl*> controls);
    ~Win32ShowRecorder() override;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);

    std::vector<kxr::TControl*> controls_;
    HHOOK hook_ = nullptr;
};
