#include "ClickRule.h"
#include "NativeControl_qt.h"

#include <kxr/ControlMarkers.h>
#include <kxr/Label.h>
#include <kxr/WinControl.h>

#include <QLabel>
#include <QMouseEvent>

namespace kxr {

namespace {

class QtLabel : public QLabel {
public:
    QtLabel(QWidget* parent, TLabel& owner) : QLabel(parent), owner_(owner) {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            click_.Pressed();
        QLabel::mousePressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // Not QWidget's own handler, which would take it for a first press.
        if (event->button() == Qt::LeftButton)
            click_.PressedAgain();
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = event->button() == Qt::LeftButton &&
                           click_.Released(rect().contains(event->position().toPoint()));
        QLabel::mouseReleaseEvent(event);
        if (click)
            owner_.Click();
    }

private:
    TLabel& owner_;
    detail::ClickRule click_{detail::ClickRule::SecondPress::Ignored};
};

QLabel& LabelOf(const TLabel& label) {
    return static_cast<QLabel&>(*qt::WidgetOf(label));
}

} // namespace

TLabel::TLabel(TWinControl* parent)
    : TControl(parent,
               std::make_unique<detail::NativeControl>(new QtLabel(qt::ClientOf(parent), *this))) {}

TLabel::~TLabel() = default;

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    // One line: a caption from the device may hold any byte, line breaks included.
    LabelOf(*this).setText(qt::Shown(caption, LineBreaks::Mark));
    SetAutoSize(autoSize_);
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    // Fitting changes width and height only; the top-left corner stays where it was.
    if (autoSize_)
        LabelOf(*this).resize(LabelOf(*this).sizeHint());
}

} // namespace kxr
