#pragma once

#include <kxr/Control.h>

#include <string>

namespace kxr {

// A single-line edit box with no length limit. OnKeyPress gets every character key, Enter as
// 13, with the key by reference: set to 0, the box neither inserts it nor acts on it.
class TEdit : public TControl {
public:
    explicit TEdit(TWinControl* parent);
    ~TEdit() override;

    std::string Text() const;
    void SetText(const std::string& text);

    TKeyPressEvent OnKeyPress;
};

} // namespace kxr
