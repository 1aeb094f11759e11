#pragma once

// Where the console's controls are, in its client area, as the window lays them out at 96 DPI:
// what a test or kxr-screenshots clicks from outside, through X.
namespace console_places {

struct Point {
    int x;
    int y;
};

// Wine draws the window's frame itself: a 4-pixel border and a 19-pixel caption put the client
// area at (4, 23) of the window, as measured on this Wine with its default look. A Qt window
// without a window manager has no frame.
constexpr Point kWineClient{4, 23};

// The middle of the command list's row `line` (rows of 11 pixels from client y 65), at x 40.
constexpr Point CommandRow(int line) {
    return {40, 65 + 11 * line + 5};
}
// The middle of the key selector's button at `column` and `row` (from 0): 24-pixel steps from
// (8, 8) inside the panel at (367, 160), whose border is 1 pixel.
constexpr Point KeyButton(int column, int row) {
    return {367 + 1 + 8 + 24 * column + 11, 160 + 1 + 8 + 24 * row + 11};
}
constexpr Point kCommandBox{368 + 20, 64 + 9};
constexpr Point kFirmwareLabel{161 + 10, 16 + 6};
constexpr Point kSerialLabel{262 + 10, 16 + 6};
// Inside the traffic log (608, 64, 265 x 377), near its left edge, so that a menu opened there
// stays on the window.
constexpr Point kTrafficLog{608 + 12, 64 + 190};
// In the command list (8, 64, 353 x 377) below its last row: blank, the list's background.
constexpr Point kCommandListBlank{8 + 20, 64 + 370};
// A place on the window where no control is: below the key selector.
constexpr Point kNoControl{480, 420};

} // namespace console_places
