#pragma once

#include "UiDriver.h"

#include <string>
#include <windows.h>

// The first pop-up menu of this thread on the screen.
HWND ShownMenuWindow();
// Whether this thread is in a menu's loop (a pop-up menu, or the menu bar's).
bool ThreadInMenu();
// Looks at the open menu's entries, then clicks on the one asked for (or closes the menu).
// Runs from the menu's own loop, which holds the thread until the menu closes.
void ChooseFromShownMenu(HWND window, const std::string& caption, ShownMenu& shown);
