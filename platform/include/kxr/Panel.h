#pragma once

#include <kxr/Controls.h>
#include <kxr/WinControl.h>

namespace kxr {

// A plain container without bevels. Its children are placed inside its border.
class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);
    ~TPanel() override;

    void SetBorderStyle(TBorderStyle style);
};

} // namespace kxr
