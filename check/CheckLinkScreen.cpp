#include "CheckLinkScreen.h"

void CheckLinkScreen::ShowStatus(const std::string& text) {
    if (quiet_ || found_ || text.empty())
        return;
    // Flushed at once: the search holds the program for a reply wait per port.
    progress_ << text << std::endl;
}
