#pragma once

#include <set>
#include <string>

namespace kxr {
class TAfComPort;
}
class DeviceSearch;

// Where to look for the keyboard after its line was lost, for the technician who tests one
// keyboard after another: the lost port when it is back, and any port that was not there when
// the link was lost, each probed as the search probes ([Status?], the reply wait, a reply
// beginning [Ready). Ports that were there and did not answer are not probed again unless they
// go away and come back; ports are told apart by their device, which on Linux is what stays
// with a keyboard when numbers move. DeviceLink decides when to look and what it means.
class LinkWatch {
public:
    // Probes with `search`'s own probe, on its port.
    LinkWatch(kxr::TAfComPort& comPort, DeviceSearch& search)
        : comPort_(comPort), search_(search) {}

    // The link on COM `lostNumber` is gone (the port has let it go): whatever else is there now
    // has had its chance.
    void Begin(int lostNumber);
    // One look at the port list, probing what is worth a probe: the number of the first port
    // that answered, with the port left open on it; or 0, with the port closed (nothing may be
    // left open on an unrelated port while the keyboard is away).
    int Look();

private:
    kxr::TAfComPort& comPort_;
    DeviceSearch& search_;
    int lost_ = 0;
    // Devices that are there and not worth a probe: present when the link was lost, or probed
    // without an answer since they last came.
    std::set<std::string> settled_;
};
