/*
 * Shows a byte-string caption as plain text and turns a left press and release into OnClick.
 * Caption and auto-size changes both end in FitText; the two mouse handlers share pressed_.
 */
#include "Label.h"

#include "CodePage.h"
#include "HandlerGuard.h"

#include <QMouseEvent>

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    setText(QString::fromStdU16String(AnsiToUnicode(caption)));
    FitText();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    FitText();
}

void TLabel::FitText() {
    // Fitting changes width and height only; the top-left corner stays where it was.
    if (autoSize_)
        resize(sizeHint());
}

void TLabel::SetCursorShape(TCursor cursor) {
    if (cursor == TCursor::crHandPoint)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    // Pressing another button while the left one is held clears the flag and so cancels the click.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the label is no click.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click && OnClick)
        Guarded([this] { OnClick(this); });
}
