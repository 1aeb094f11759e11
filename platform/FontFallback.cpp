/*
 * Builds a font of the given pixel height, taking a system family when the requested one is not
 * installed.
 */
#include "FontFallback.h"

#include <QFontDatabase>

QFont FontWithFallback(const std::string& family, int pixelHeight) {
    const QString name = QString::fromStdString(family);
    QFont font;
    if (QFontDatabase::hasFamily(name)) {
        font.setFamily(name);
    } else {
        const bool fixedPitch = family == "Lucida Console";
        const QFont standIn = QFontDatabase::systemFont(fixedPitch ? QFontDatabase::FixedFont
                                                                   : QFontDatabase::GeneralFont);
        // Only the family is copied, so the system font's own weight and slant do not carry over.
        font.setFamily(standIn.family());
        font.setStyleHint(fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    }
    font.setPixelSize(pixelHeight);
    return font;
}
