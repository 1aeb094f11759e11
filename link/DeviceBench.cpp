#include "DeviceBench.h"

#include "DeviceSearch.h"
#include "LinkScreen.h"

#include <kxr/PortHolder.h>

#include <map>

using namespace kxr;

DeviceBench::Station::Station(const std::string& portName, LinkScreen& screen,
                              TrafficRecord* record)
    : exchange(comPort, lastBlock, nullptr, record),
      link(comPort, exchange, screen, DeviceLink::Recovery::None) {
    comPort.SetName(portName);
}

int DeviceBench::Search() {
    found_.clear();
    unopened_.clear();
    // Every port is asked before anyone waits: the wait is the same one for all. A number
    // listed twice is one port, opened once.
    std::map<int, std::unique_ptr<Station>> asked;
    std::map<int, std::vector<std::string>> unopened;
    const std::vector<int> numbers = DeviceSearch::PortsToTry();
    if (!numbers.empty()) {
        // Who holds which device, looked at once for all the ports opened now rather than
        // once for each: the opening takes a moment, the look at every process's open files
        // takes a while.
        const HolderSnapshot holders;
        for (const int number : numbers) {
            if (asked.count(number) || unopened.count(number))
                continue;
            auto station = std::make_unique<Station>(portName_, screen_, record_);
            std::vector<std::string> why;
            if (station->link.BeginProbe(number, why, holders))
                asked.emplace(number, std::move(station));
            else
                unopened.emplace(number, std::move(why));
        }
    }
    if (!asked.empty())
        DeviceExchange::AwaitReplies();
    // Told in COM order, whatever order the search's list has.
    for (auto& [number, station] : asked) {
        if (station->link.EndProbe())
            found_.push_back(std::move(station));
    }
    for (auto& [number, lines] : unopened)
        unopened_.insert(unopened_.end(), lines.begin(), lines.end());
    if (found_.empty()) {
        screen_.ShowStatus("");
        screen_.ShowNotFound(NotFoundText());
    }
    return static_cast<int>(found_.size());
}

std::string DeviceBench::NotFoundText() const {
    return DeviceSearch::NotFoundText(unopened_);
}
