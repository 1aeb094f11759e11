/*
 * Takes the test lines from the environment: Load reads the peer's port and the COM numbers,
 * checks them and fills the static fields behind the header's accessors. Nothing is started here,
 * so an unset variable or a number out of range makes Load return false, with the reason in
 * Problem().
 */
#include "LineSetup.h"

#include <kxr/AfComPort.h>

#include <cstdlib>
#include <sstream>
#include <windows.h>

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
    // atoi gives 0 for text that does not start with a number, which the range check below turns
    // down.
    peerPort_ = std::atoi(port);
    std::istringstream list(coms);
    for (int& com : coms_)
        list >> com;
    unmapped_ = std::atoi(unmapped);
    if (peerPort_ <= 0 || coms_[0] <= 0 || coms_[1] <= 9 || coms_[2] <= 0 || unmapped_ <= 0) {
        problem_ = std::string("bad test set-up: KXR_PEER_PORT=") + port +
                   " KXR_LINE_COMS=" + coms + " KXR_UNMAPPED_COM=" + unmapped +
                   " (line1 must be above COM9)";
        return false;
    }
    MapPorts();
    problem_.clear();
    return true;
}

void LineSetup::MapPorts() {
    // The system's own names: Wine maps them to the peer's links.
    TAfComPort::SetDeviceResolver(nullptr);
}

bool LineSetup::SecondOpenRefused() {
    // Wine lets a second handle open a COM port that is open.
    return false;
}

bool LineSetup::PortHolds(std::size_t unreadInLine, std::size_t) {
    MSG message;
    // PM_NOREMOVE leaves the message in the queue, so asking does not handle it.
    return unreadInLine == 0 && PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

double LineSetup::ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // A FILETIME counts units of 100 ns in two 32-bit halves: 25,000,000 ticks of kernel and user
    // time together give 2.5 seconds.
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

} // namespace kxr::linetest
