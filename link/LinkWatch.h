#pragma once

#include <kxr/PortDevice.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kxr {
class TAfComPort;
}
class DeviceSearch;

// Where to look for the keyboard while the link waits for it, for the technician who tests one
// keyboard after another: after its line was lost, the lost keyboard first wherever it comes
// back (a port whose USB identity, vendor, product and serial number, is the lost keyboard's),
// then the lost port, then any port that was not there when the link was lost; with no keyboard
// yet (a station between units), every port there. Each is probed as the search probes
// ([Status?], the reply wait, a reply beginning [Ready). Ports that were there and did not
// answer are not probed again unless they go away and come back; a port that refused this user
// (a device node that appeared before it was given its group and mode) is tried again once its
// access rights changed. Ports are told apart by their device, which on Linux is what stays with
// a keyboard when numbers move. DeviceLink decides when to look and what it means.
class LinkWatch {
public:
    // Probes with `search`'s own probe, on its port.
    LinkWatch(kxr::TAfComPort& comPort, DeviceSearch& search)
        : comPort_(comPort), search_(search) {}

    // The keyboard answered on COM `number`: what tells it apart, read while it is there (a
    // pulled USB device leaves nothing to read).
    void Connected(int number);
    // The link on COM `lostNumber` is gone (the port has let it go): whatever else is there now
    // has had its chance.
    void Begin(int lostNumber);
    // No keyboard yet: every port there is worth a probe.
    void BeginWaiting();
    // One look at the port list, probing what is worth a probe in the order above: the number
    // of the first port that answered, with the port left open on it; or 0, with the port
    // closed (nothing may be left open on an unrelated port while the keyboard is away).
    int Look();

    // A port worth a probe, in the search's order.
    struct Candidate {
        int number = 0;
        kxr::PortDevice device; // what the system knows of it
    };
    // The order of the probes: the ports with the lost keyboard's USB identity (`lost`, when it
    // had one), then COM `lostNumber`, then the rest as given.
    static std::vector<int> ProbeOrder(const std::vector<Candidate>& candidates,
                                       const std::optional<kxr::PortDevice>& lost, int lostNumber);
    // Whether two devices are the same USB device: vendor, product and serial number.
    static bool SameUsbDevice(const kxr::PortDevice& a, const kxr::PortDevice& b);

private:
    kxr::TAfComPort& comPort_;
    DeviceSearch& search_;
    int lost_ = 0;
    // The USB identity of the keyboard last connected, when it had one.
    std::optional<kxr::PortDevice> identity_;
    // Devices that are there and not worth a probe: present when the link was lost, or probed
    // without an answer since they last came.
    std::set<std::string> settled_;
    // Devices that refused this user, each with its access rights as they were then.
    std::map<std::string, std::string> refused_;
};
