/*
 * A click first runs nextCheckState, which goes through SetDown, so clicks and program calls obey
 * the same group rules. The clicked signal follows and runs OnClick, which therefore sees the new
 * state.
 */
#include "SpeedButton.h"

#include "CodePage.h"
#include "HandlerGuard.h"

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            Guarded([this] { OnClick(this); });
    });
}

std::string TSpeedButton::Caption() const {
    return UnicodeToAnsi(text().toStdU16String());
}

void TSpeedButton::SetCaption(const std::string& caption) {
    setText(QString::fromStdU16String(AnsiToUnicode(caption)));
}

void TSpeedButton::SetGroupIndex(int index) {
    groupIndex_ = index;
    // Only grouped buttons stay down; an ungrouped one springs back like a push button.
    setCheckable(index != 0);
}

void TSpeedButton::SetDown(bool down) {
    if (groupIndex_ == 0 || down == Down())
        return;
    // A group that must keep one button down refuses the release here, for clicks too.
    if (!down && !allowAllUp_)
        return;
    setChecked(down);
    if (!down || !parentWidget())
        return;
    for (TSpeedButton* other :
         parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
        // Siblings are released with setChecked, since their SetDown(false) would refuse while
        // AllowAllUp is false.
        if (other != this && other->groupIndex_ == groupIndex_ && other->Down())
            other->setChecked(false);
    }
}

void TSpeedButton::nextCheckState() {
    SetDown(!Down());
}
