#pragma once

// What the Qt backend keeps for a control, and the conversions every control uses. Private to
// the backend and to its test driver.
#include <kxr/Control.h>
#include <kxr/ControlMarkers.h>
#include <kxr/Graphics.h>

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

namespace kxr::detail {

struct NativeControl {
    // `widget` is the control; children go into `client` (the same widget unless the control
    // has a border to keep them inside).
    explicit NativeControl(QWidget* widget, QWidget* client = nullptr)
        : widget(widget), client(client ? client : widget) {}
    virtual ~NativeControl() {
        if (widget)
            delete widget.data();
    }
    NativeControl(const NativeControl&) = delete;
    NativeControl& operator=(const NativeControl&) = delete;

    // Where the mouse and the cursor meet the control (a text view's viewport).
    virtual QWidget* Surface() const { return widget; }
    // The control's place in its parent's client area (a form's: its outer frame on screen).
    virtual QRect Bounds() const { return widget ? widget->geometry() : QRect(); }
    virtual void SetBounds(const QRect& bounds) {
        if (widget)
            widget->setGeometry(bounds);
    }

    QPointer<QWidget> widget;
    QPointer<QWidget> client;
};

} // namespace kxr::detail

namespace kxr::qt {

// The widget of a control, and the widget its children go into (none for no parent).
inline QWidget* WidgetOf(const TControl& control) {
    return control.Native().widget;
}
inline QWidget* ClientOf(const TControl* parent) {
    return parent ? parent->Native().client.data() : nullptr;
}

// The top left corner that centres a window with an outer frame of `outer` on `window`'s screen
// (detail::CentredOn). None without a screen.
std::optional<QPoint> ScreenCentred(const QWidget& window, QSize outer);

// The colour a TColor stands for; system colours come from the application palette.
QColor ToQColor(TColor colour);
// Bytes of the ANSI code page as text, and back (a character the page lacks becomes "?").
QString FromAnsi(const std::string& bytes);
std::string ToAnsi(const QString& text);
// Bytes of the ANSI code page as a control shows them: control characters as their markers.
QString Shown(const std::string& bytes, LineBreaks lineBreaks);

} // namespace kxr::qt
