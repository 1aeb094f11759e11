#pragma once

#include <string>

namespace kxr::detail {

// The backend's plain message box: centred on the screen, captioned with the application
// title, no icon, one OK button; returns once it is dismissed. ShowMessage decides whether it
// opens at all.
void ShowMessageBox(const std::string& text);

} // namespace kxr::detail
