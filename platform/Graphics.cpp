/*
 * Converts a TColor to a QColor, reading system colours from the palette at each call.
 */
#include "Graphics.h"

#include <QGuiApplication>
#include <QPalette>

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
    // Red is the lowest byte: clBlue, 0xFF0000, gives red 0, green 0, blue 255.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}
