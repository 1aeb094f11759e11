#pragma once

#include <memory>
#include <set>
#include <string>

namespace kxr {
class TAfComPort;
class TTimer;
} // namespace kxr
class DeviceSearch;
class SearchScreen;

// After the device link is lost, for the technician who tests one keyboard after another: it
// looks at the port list about once a second and probes, as the search does ([Status?], the
// 200 ms wait, a reply beginning [Ready), the lost port when it is back and any port that was
// not there when the link was lost. The first that answers becomes the link again. Ports that
// were there and did not answer are not probed again unless they go away and come back; ports
// are told apart by their device, which on Linux is what stays with a keyboard when numbers
// move. Nothing of it runs while the link is up.
class LinkWatch {
public:
    static constexpr int IntervalMs = 1000;

    // Probes with `search`'s own probe, on its port.
    LinkWatch(kxr::TAfComPort& comPort, DeviceSearch& search, SearchScreen& screen);
    ~LinkWatch();
    LinkWatch(const LinkWatch&) = delete;
    LinkWatch& operator=(const LinkWatch&) = delete;

    // The link on COM `lostNumber` is gone (the port has let it go): tells the user and starts
    // watching.
    void Start(int lostNumber);
    bool Watching() const;

    // What the status says while the link is lost.
    static std::string LostText(int number);

private:
    void Look();
    bool Probe(int number);

    kxr::TAfComPort& comPort_;
    DeviceSearch& search_;
    SearchScreen& screen_;
    std::unique_ptr<kxr::TTimer> timer_;
    bool watching_ = false;
    int lost_ = 0;
    // Devices that are there and not worth a probe: present when the link was lost, or probed
    // without an answer since they last came.
    std::set<std::string> settled_;
};
