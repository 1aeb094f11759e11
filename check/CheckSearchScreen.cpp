#include "CheckSearchScreen.h"

void CheckSearchScreen::ShowStatus(const std::string& text) {
    if (quiet_ || found_ || text.empty())
        return;
    // Flushed at once: the search holds the program for 200 ms per port.
    progress_ << text << std::endl;
}
