#include "FontFallback_qt.h"
#include "NativeControl_qt.h"

#include <kxr/Control.h>
#include <kxr/WinControl.h>

namespace kxr {

TControl::TControl(TWinControl* parent, std::unique_ptr<detail::NativeControl> native)
    : TComponent(parent), parent_(parent), native_(std::move(native)) {
    // A control takes its parent's font until it is given one of its own, and shows with its
    // parent unless it is hidden.
    if (parent_) {
        font_ = parent_->Font();
        if (native_->widget)
            native_->widget->setVisible(true);
    }
}

TControl::~TControl() {
    // Children were destroyed first (TWinControl), so only this widget goes here.
    native_.reset();
}

int TControl::Left() const {
    return native_->Bounds().x();
}

int TControl::Top() const {
    return native_->Bounds().y();
}

int TControl::Width() const {
    return native_->Bounds().width();
}

int TControl::Height() const {
    return native_->Bounds().height();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    native_->SetBounds(QRect(left, top, width, height));
}

bool TControl::Visible() const {
    return native_->widget && !native_->widget->isHidden();
}

void TControl::SetVisible(bool visible) {
    if (native_->widget)
        native_->widget->setVisible(visible);
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    QWidget* widget = native_->widget;
    if (!widget)
        return;
    widget->setFont(qt::FontWithFallback(font.Name, font.Height));
    // Whichever role the control draws its text in.
    QPalette palette = widget->palette();
    const QColor colour = qt::ToQColor(font.Color);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

void TControl::SetColor(TColor colour) {
    QWidget* widget = native_->widget;
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, qt::ToQColor(colour));
    widget->setPalette(palette);
}

void TControl::SetCursor(TCursor cursor) {
    QWidget* surface = native_->Surface();
    if (!surface)
        return;
    if (cursor == TCursor::crHandPoint)
        surface->setCursor(Qt::PointingHandCursor);
    else
        surface->unsetCursor();
}

void TControl::SetTabStop(bool tabStop) {
    QWidget* widget = native_->widget;
    if (!widget || widget->focusPolicy() == Qt::NoFocus)
        return;
    // A control that is no tab stop still takes the focus when clicked.
    widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TControl::SetFocus() {
    if (native_->widget)
        native_->widget->setFocus();
}

bool TControl::Focused() const {
    QWidget* widget = native_->widget;
    return widget && (widget->hasFocus() || widget->window()->focusWidget() == widget);
}

void TControl::Refresh() {
    if (QWidget* surface = native_->Surface())
        surface->repaint();
}

} // namespace kxr
