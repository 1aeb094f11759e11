#pragma once

#include <QFont>
#include <string>

namespace kxr::qt {

// The font a layout asks for by its Windows name, at a character height in pixels. Where the
// machine lacks the family, an installed font of the same kind stands in at the same height:
// a monospace font for "Lucida Console", a sans-serif for "MS Sans Serif" (and for any other
// name it does not know).
QFont FontWithFallback(const std::string& family, int pixelHeight);

} // namespace kxr::qt
