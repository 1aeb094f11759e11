#pragma once

// Mouse input, posted as the window messages the system would deliver to the control's window
// (or the child window under the point, or the window that holds the capture), so that the
// target never depends on which window is on top and a click never turns into a double click by
// timing; a double click is the system's message for the second press where the class asks for
// double clicks. Points are the control's client coordinates in the layout's pixels; each call
// returns once its messages are handled.
#include "UiDriver.h"

// A press of `button` at `at` with `modifiers` held; `second`: the second press of a double click.
void PressMouse(kxr::TControl& control, Point at, Button button, unsigned modifiers, bool second);
// The pointer moved to `at` with `button` held, as a hand drags it.
void MoveMouseHeld(kxr::TControl& control, Point at, Button button);
// The release of `button` at `at` with `modifiers` held.
void ReleaseMouse(kxr::TControl& control, Point at, Button button, unsigned modifiers);
