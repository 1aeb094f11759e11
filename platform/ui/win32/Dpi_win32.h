#pragma once

namespace kxr::win32 {

// The layout's sizes are pixels of a 96 DPI screen. The programs tell Windows that they scale
// themselves to the system's resolution (their manifest), so every position, size and font
// height goes through these on its way to the system and back, and nowhere else. (Qt does this
// itself: its sizes are device-independent pixels, so the Qt backend has nothing to scale.)

// The screen's resolution when the program started, in dots per inch (96 when unknown).
int SystemDpi();

// A length of the layout in the screen's pixels, and back. Edges are scaled, not widths, so that
// controls that touch in the layout touch on the screen; at any resolution of 96 DPI or more a
// length comes back as it went.
int ToDevice(int layout);
int ToLayout(int device);

} // namespace kxr::win32
