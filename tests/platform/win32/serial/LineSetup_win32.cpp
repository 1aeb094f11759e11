/*
 * Reads the test set-up from three environment variables into static fields, and turns a missing
 * or unusable value into the text behind Problem().
 */
#include "LineSetup_win32.h"

#include <cstdlib>
#include <sstream>

namespace kxr::linetest {

bool LineSetup::Load() {
    const char* port = std::getenv("KXR_PEER_PORT");
    const char* coms = std::getenv("KXR_LINE_COMS");
    const char* unmapped = std::getenv("KXR_UNMAPPED_COM");
    if (!port || !coms || !unmapped) {
        problem_ = "KXR_PEER_PORT, KXR_LINE_COMS and KXR_UNMAPPED_COM are not set: these tests "
                   "need the line peer and Wine's port map, run them with ./dev test-windows";
        return false;
    }
    // atoi gives 0 for text that is no number, which the range check below rejects.
    peerPort_ = std::atoi(port);
    std::istringstream list(coms);
    // An entry that the list lacks keeps its initial 0, so "7 14" is rejected too.
    for (int& com : coms_)
        list >> com;
    unmapped_ = std::atoi(unmapped);
    if (peerPort_ <= 0 || coms_[0] <= 0 || coms_[1] <= 9 || coms_[2] <= 0 || unmapped_ <= 0) {
        problem_ = std::string("bad test set-up: KXR_PEER_PORT=") + port +
                   " KXR_LINE_COMS=" + coms + " KXR_UNMAPPED_COM=" + unmapped +
                   " (line1 must be above COM9)";
        return false;
    }
    problem_.clear();
    return true;
}

} // namespace kxr::linetest
