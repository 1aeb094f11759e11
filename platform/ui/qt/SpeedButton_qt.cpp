#include "NativeControl_qt.h"

#include <kxr/SpeedButton.h>
#include <kxr/WinControl.h>

#include <QToolButton>

namespace kxr {

namespace {

// A tool button that shows the component's state and leaves the deciding to it.
class QtSpeedButton : public QToolButton {
public:
    QtSpeedButton(QWidget* parent, TSpeedButton& owner) : QToolButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setCheckable(true);
        // QAbstractButton reacts to the left button only.
        connect(this, &QAbstractButton::clicked, this, [&owner] { owner.Click(); });
    }

protected:
    void nextCheckState() override {}
};

} // namespace

TSpeedButton::TSpeedButton(TWinControl* parent)
    : TControl(parent, std::make_unique<detail::NativeControl>(
                           new QtSpeedButton(qt::ClientOf(parent), *this))) {}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    static_cast<QToolButton&>(*qt::WidgetOf(*this)).setText(qt::FromAnsi(caption));
}

void TSpeedButton::ShowDown(bool down) {
    static_cast<QToolButton&>(*qt::WidgetOf(*this)).setChecked(down);
}

} // namespace kxr
