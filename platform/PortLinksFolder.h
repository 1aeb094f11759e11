#pragma once

#include <string>

// The folder of COM port links on Linux: $XDG_RUNTIME_DIR/kxr-com, or /tmp/kxr-com-<uid>
// where that variable is unset or empty. An entry `comN` (any case, N from 1 to 256) that
// links to a device node makes that node port COMN. The console reads it; the keyboard
// emulator writes its link there.
std::string PortLinksFolder();
