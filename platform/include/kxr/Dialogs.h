#pragma once

#include <string>

namespace kxr {

// Shows a plain message and waits until the user has dismissed it: modal, centred on the
// screen, captioned with the application title, no icon, one OK button. A CR LF pair in the
// text breaks the line. When the application has already been asked to end, the box closes
// again by itself at once.
void ShowMessage(const std::string& text);

} // namespace kxr
