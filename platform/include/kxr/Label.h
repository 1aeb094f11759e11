#pragma once

#include <kxr/Control.h>

#include <string>

namespace kxr {

// A text label. Its caption is a byte string shown in the ANSI code page as plain text, on one
// line, received control characters made visible. With AutoSize (on by default) the label
// fits its text and keeps its left edge.
class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);
    ~TLabel() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    // A click with the left mouse button; the second press of a double click is no click.
    TNotifyEvent OnClick;
    // Runs OnClick, through the error box's guard.
    void Click();

private:
    std::string caption_;
    bool autoSize_ = true;
};

} // namespace kxr
