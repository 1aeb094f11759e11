#pragma once

namespace kxr::detail {

// A rectangle on the screen, in pixels.
struct ScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ScreenCorner {
    int x = 0;
    int y = 0;
};

// Where the top left corner of a window's outer frame, `width` by `height`, goes for the window
// to be centred on `screen`: the whole screen, panels included, which is what a form placed at
// the screen's centre and a message box mean by it. A window larger than the screen overhangs it
// on both sides alike.
ScreenCorner CentredOn(const ScreenArea& screen, int width, int height);

} // namespace kxr::detail
