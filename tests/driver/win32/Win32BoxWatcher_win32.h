#pragma once

#include "UiDriver.h"

#include <set>
#include <windows.h>

// Looks for the thread's message boxes (dialogs of class #32770) every 10 ms from the message
// loop, the box's own modal loop included, records each one once and dismisses it with a click
// on its first button.
class Win32BoxWatcher : public BoxWatcher {
public:
    Win32BoxWatcher();
    ~Win32BoxWatcher() override;

private:
    void Look();
    void Record(HWND box);

    UINT_PTR timer_ = 0;
    std::set<HWND> answered_;
};
