#pragma once

#include <QToolButton>
#include <functional>
#include <string>

// A flat-sided push button that stays down. Buttons with the same non-zero GroupIndex under
// one parent form a group in which pressing one releases the others; with AllowAllUp false
// the button that is down cannot be released by a click or by SetDown(false). It reacts to
// the left mouse button only, and OnClick runs on every such click, also on the button
// that is already down.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool allow) { allowAllUp_ = allow; }
    bool Down() const { return isChecked(); }
    void SetDown(bool down);

    std::function<void(QObject* sender)> OnClick;

protected:
    void nextCheckState() override;

private:
    int tag_ = 0;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
};
