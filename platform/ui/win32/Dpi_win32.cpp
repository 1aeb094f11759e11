#include "Dpi_win32.h"

#include "SystemError_win32.h"

#include <windows.h>

namespace kxr::win32 {

namespace {

constexpr int LayoutDpi = 96;

} // namespace

int SystemDpi() {
    // A program aware of the system's resolution keeps the one it started with: Windows scales
    // its windows' images on a screen of another resolution.
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        if (!screen)
            ThrowLastError("GetDC", "the screen's resolution");
        const int found = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return found > 0 ? found : LayoutDpi;
    }();
    return dpi;
}

int ToDevice(int layout) {
    return MulDiv(layout, SystemDpi(), LayoutDpi);
}

int ToLayout(int device) {
    return MulDiv(device, LayoutDpi, SystemDpi());
}

} // namespace kxr::win32
