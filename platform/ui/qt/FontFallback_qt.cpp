#include "FontFallback_qt.h"

#include "FontStandIns.h"

#include <QFontDatabase>

namespace kxr::qt {

namespace {

// The first stand-in of the table that is installed, or the system's own font of the kind.
QString StandIn(bool fixedPitch) {
    for (const std::string& family : detail::StandIns(fixedPitch)) {
        const QString name = QString::fromStdString(family);
        if (QFontDatabase::hasFamily(name))
            return name;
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
        const bool fixedPitch = detail::FixedPitchFamily(family);
        font.setFamily(StandIn(fixedPitch));
        // The hint matters only if Qt cannot match the family set above; it then steers Qt's own
        // choice to the same kind.
        font.setStyleHint(fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    }
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace kxr::qt
