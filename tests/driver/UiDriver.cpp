/*
 * Turns a click without a position into one at the centre of the control's client area.
 */
#include "UiDriver.h"

#include <kxr/Control.h>

void UiDriver::Click(kxr::TControl& control, Button button) {
    Click(control, ClientRect(control).Centre(), button);
}
