#pragma once

#include "DeviceExchange.h"
#include "DeviceLink.h"

#include <kxr/AfComPort.h>

#include <memory>
#include <string>
#include <vector>

class LinkScreen;
class TrafficRecord;

// Every keyboard on a bench at once: each port that the search would try, in its order, on a
// link of its own, all asked [Status?] before the one reply wait; the links whose port answered
// as the search wants stay connected. Each link owns its own state (DeviceLink); the bench
// holds the links and tells, once, when no port answered. Runs on the user-interface thread.
class DeviceBench {
public:
    // One port's link: its serial component, its exchange with a last block of its own, and
    // the link that owns its state. A lost line ends the link's part: nothing watches for the
    // keyboard to come back.
    struct Station {
        Station(const std::string& portName, LinkScreen& screen, TrafficRecord* record);
        Station(const Station&) = delete;
        Station& operator=(const Station&) = delete;

        std::string lastBlock;
        kxr::TAfComPort comPort{nullptr};
        DeviceExchange exchange;
        DeviceLink link;
    };

    // Each port is given `portName`, which appears in its write error; every link shows itself
    // on `screen`; `record`, if any, takes the traffic of every port.
    DeviceBench(LinkScreen& screen, std::string portName, TrafficRecord* record = nullptr)
        : screen_(screen), portName_(std::move(portName)), record_(record) {}

    // Opens every port the search would try and asks each [Status?], then waits once and keeps
    // the links whose port answered, in COM order; the other ports are closed. The number of
    // keyboards found; when none, the screen is told the not-found text. Errors of the port list
    // pass out before any port is opened.
    int Search();

    // The links whose keyboard answered, in COM order.
    const std::vector<std::unique_ptr<Station>>& Found() const { return found_; }
    // The ports that could not be opened, each with why, in COM order.
    const std::vector<std::string>& Unopened() const { return unopened_; }
    std::string NotFoundText() const;

private:
    LinkScreen& screen_;
    std::string portName_;
    TrafficRecord* record_;
    std::vector<std::unique_ptr<Station>> found_;
    std::vector<std::string> unopened_;
};
