#pragma once

#include <string>
#include <windows.h>

namespace kxr::win32 {

// The font a layout asks for by its Windows name, at a character height in the layout's pixels
// (scaled to the screen's). Where the machine lacks the family (Wine without Windows fonts), an
// installed font of the same kind stands in: a fixed-pitch font for "Lucida Console", a
// sans-serif for "MS Sans Serif" and any other name. Lucida Console's characters fill their rows
// (no internal leading), so its stand-in is asked at the largest height whose rows are no
// taller: rows of the asked height keep the lines a layout was made for in view (33 command
// lines in 377 pixels).
LOGFONTW FontWithFallback(const std::string& family, int pixelHeight);

// The character height (em) in the screen's pixels that `font` asks for.
int CharacterHeight(const LOGFONTW& font);

} // namespace kxr::win32
