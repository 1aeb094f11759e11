/*
 * Translates colours, window positions and text between the component library's terms and Qt's.
 * Text crosses as UTF-16: bytes are decoded through the code page functions before Qt sees them,
 * and encoded back the same way.
 */
#include "NativeControl_qt.h"
#include "ScreenCentre.h"

#include <kxr/CodePage.h>

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace kxr::qt {

QColor ToQColor(TColor colour) {
    if ((colour & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (colour) {
        case clBtnFace:
            return palette.color(QPalette::Button);
        case clWindowText:
            return palette.color(QPalette::WindowText);
        case clBtnText:
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    // Red sits in the low byte and blue in the third: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

std::optional<QPoint> ScreenCentred(const QWidget& window, QSize outer) {
    const QScreen* where = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!where)
        return std::nullopt;
    // The whole screen, panels included; its corner need not be (0, 0) where a desktop spans
    // several monitors.
    const QRect area = where->geometry();
    const detail::ScreenCorner corner = detail::CentredOn(
        {area.x(), area.y(), area.width(), area.height()}, outer.width(), outer.height());
    return QPoint(corner.x, corner.y);
}

QString FromAnsi(const std::string& bytes) {
    return QString::fromStdU16String(AnsiToUnicode(bytes));
}

QString Shown(const std::string& bytes, LineBreaks lineBreaks) {
    return QString::fromStdU16String(MarkControlCharacters(AnsiToUnicode(bytes), lineBreaks));
}

std::string ToAnsi(const QString& text) {
    return UnicodeToAnsi(text.toStdU16String());
}

} // namespace kxr::qt
