// The speed button's group rule, the same on every backend; the backend only draws.
#include <kxr/ErrorBox.h>
#include <kxr/SpeedButton.h>
#include <kxr/WinControl.h>

namespace kxr {

void TSpeedButton::SetDown(bool down) {
    // Only grouped buttons stay down; an ungrouped one springs back like a push button.
    if (groupIndex_ == 0 || down == down_)
        return;
    if (!down && !allowAllUp_)
        return;
    down_ = down;
    ShowDown(down);
    if (!down || !Parent())
        return;
    const TWinControl& parent = *Parent();
    for (int i = 0; i < parent.ComponentCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(parent.Components(i));
        if (other && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
            other->down_ = false;
            other->ShowDown(false);
        }
    }
}

void TSpeedButton::Click() {
    if (groupIndex_ != 0)
        SetDown(allowAllUp_ ? !down_ : true);
    if (OnClick)
        Guarded([this] { OnClick(this); });
}

} // namespace kxr
