#pragma once

#include <kxr/Control.h>

namespace kxr {

// A control that holds other controls (a form, a panel); their places are measured from its
// client area, inside any border.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

protected:
    using TControl::TControl;
};

} // namespace kxr
