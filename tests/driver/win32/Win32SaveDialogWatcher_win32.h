#pragma once

#include "UiDriver.h"

#include <set>
#include <string>
#include <windows.h>

// Answers each save dialog once: the name put in the file name box over what it holds, then
// the Save button clicked; or Escape. Its look runs every 10 ms from the dialog's own loop.
class Win32SaveDialogWatcher : public SaveDialogWatcher {
public:
    explicit Win32SaveDialogWatcher(std::string fileName);
    ~Win32SaveDialogWatcher() override;

private:
    void Look();

    std::string fileName_;
    UINT_PTR timer_ = 0;
    std::set<HWND> answered_;
};
