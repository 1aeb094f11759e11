#pragma once

#include <kxr/Control.h>

#include <string>

namespace kxr {

// A button that can stay down. Buttons with the same non-zero GroupIndex under one parent
// form a group in which pressing one releases the others; with AllowAllUp false the button
// that is down cannot be released by a click or by SetDown(false). It reacts to the left mouse
// button only, and OnClick runs on every such click, also on the button that is already down.
// It never takes the focus.
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TWinControl* parent);
    ~TSpeedButton() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index) { groupIndex_ = index; }
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool allow) { allowAllUp_ = allow; }
    bool Down() const { return down_; }
    void SetDown(bool down);

    TNotifyEvent OnClick;
    // What a left click does: the group rule, then OnClick through the error box's guard.
    void Click();

private:
    // Draws the button up or down.
    void ShowDown(bool down);

    std::string caption_;
    int tag_ = 0;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
};

} // namespace kxr
