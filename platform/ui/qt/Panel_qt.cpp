/*
 * Builds a panel from two nested widgets: an outer frame that draws the border and an inner client
 * widget that holds the children. A change of bounds or border refits the client to what the frame
 * leaves free.
 */
#include "NativeControl_qt.h"

#include <kxr/Panel.h>

#include <QFrame>

namespace kxr {

namespace {

// The frame draws the border; the children live in a client area just inside it.
struct PanelNative : detail::NativeControl {
    explicit PanelNative(QWidget* parent) : NativeControl(new QFrame(parent)) {
        widget->setFocusPolicy(Qt::NoFocus);
        // Replaces the default from the base constructor, where the client is the widget itself.
        // As the frame's child it is deleted with the frame.
        client = new QWidget(widget);
        client->setFocusPolicy(Qt::NoFocus);
        Fit();
    }
    QFrame& Frame() const { return static_cast<QFrame&>(*widget); }
    void SetBounds(const QRect& bounds) override {
        NativeControl::SetBounds(bounds);
        Fit();
    }
    void Fit() {
        if (widget && client)
            client->setGeometry(Frame().contentsRect());
    }
};

PanelNative& NativeOf(const TPanel& panel) {
    return static_cast<PanelNative&>(panel.Native());
}

} // namespace

TPanel::TPanel(TWinControl* parent)
    : TWinControl(parent, std::make_unique<PanelNative>(qt::ClientOf(parent))) {}

TPanel::~TPanel() = default;

void TPanel::SetBorderStyle(TBorderStyle style) {
    PanelNative& native = NativeOf(*this);
    native.Frame().setFrameStyle(style == TBorderStyle::bsSingle ? QFrame::Box | QFrame::Plain
                                                                 : QFrame::NoFrame);
    native.Frame().setLineWidth(1);
    // The border changes the contents: a 100 by 40 panel with the single border leaves 98 by 38.
    native.Fit();
}

} // namespace kxr
