#include <kxr/WinControl.h>

namespace kxr {

// The controls inside go first, while the window they live in is still there.
TWinControl::~TWinControl() {
    DestroyComponents();
}

} // namespace kxr
