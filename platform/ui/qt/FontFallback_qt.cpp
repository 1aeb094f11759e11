#include "FontFallback_qt.h"

#include <QFontDatabase>
#include <QStringList>

namespace kxr::qt {

namespace {

// Stand-ins close in width to the Windows fonts come first, so that texts laid out for those
// fonts still fit where the layout puts them; the system's own font of the kind comes last.
QString StandIn(bool fixedPitch) {
    static const QStringList sansSerif = {"Microsoft Sans Serif", "Liberation Sans", "Arimo",
                                          "DejaVu Sans Condensed"};
    if (!fixedPitch) {
        for (const QString& family : sansSerif) {
            if (QFontDatabase::hasFamily(family))
                return family;
        }
    }
    return QFontDatabase::systemFont(fixedPitch ? QFontDatabase::FixedFont
                                                : QFontDatabase::GeneralFont)
        .family();
}

} // namespace

QFont FontWithFallback(const std::string& family, int pixelHeight) {
    const QString name = QString::fromStdString(family);
    QFont font;
    if (QFontDatabase::hasFamily(name)) {
        font.setFamily(name);
    } else {
        const bool fixedPitch = family == "Lucida Console";
        font.setFamily(StandIn(fixedPitch));
        font.setStyleHint(fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    }
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace kxr::qt
