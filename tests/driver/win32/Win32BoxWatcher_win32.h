#pragma once

#include "UiDriver.h"

#include <map>
#include <windows.h>

// Looks for the thread's message boxes (dialogs of class #32770, but the file dialogs) every
// 10 ms from the message loop, the box's own modal loop included, records each one once and
// dismisses it with a click on its first button (once dismissWhen holds, if set).
class Win32BoxWatcher : public BoxWatcher {
public:
    Win32BoxWatcher();
    ~Win32BoxWatcher() override;

private:
    void Look();
    // Records the box; returns its first button.
    HWND Record(HWND box);

    UINT_PTR timer_ = 0;
    // The boxes recorded, with the button that dismisses each; null once pressed.
    std::map<HWND, HWND> answered_;
};
