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
        pressed_ = event->button() == Qt::LeftButton;
        QLabel::mousePressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The second press of a double click is no press of its own: its release is no click.
        // (QWidget's own handler would take it for a press.)
        pressed_ = false;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = pressed_ && event->button() == Qt::LeftButton &&
                           rect().contains(event->position().toPoint());
        pressed_ = false;
        QLabel::mouseReleaseEvent(event);
        if (click)
            owner_.Click();
    }

private:
    TLabel& owner_;
    bool pressed_ = false;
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
