#include "LinkWatch.h"

#include "DeviceSearch.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>

#include <algorithm>
#include <utility>

using namespace kxr;

namespace {

// The ports listed now that the search would try, each with its device, in the search's order.
std::vector<std::pair<int, std::string>> PresentPorts() {
    std::vector<std::pair<int, std::string>> present;
    for (const int number : DeviceSearch::PortsToTry()) {
        if (const std::optional<std::string> device = ComDevicePath(number))
            present.emplace_back(number, *device);
    }
    return present;
}

} // namespace

bool LinkWatch::SameUsbDevice(const PortDevice& a, const PortDevice& b) {
    return a.Usb() && a.vendorId == b.vendorId && a.productId == b.productId &&
           a.serialNumber == b.serialNumber;
}

std::vector<int> LinkWatch::ProbeOrder(const std::vector<Candidate>& candidates,
                                       const std::optional<PortDevice>& lost, int lostNumber) {
    std::vector<int> order;
    const auto add = [&order](int number) {
        if (std::find(order.begin(), order.end(), number) == order.end())
            order.push_back(number);
    };
    if (lost && lost->Usb()) {
        for (const Candidate& candidate : candidates) {
            if (SameUsbDevice(candidate.device, *lost))
                add(candidate.number);
        }
    }
    for (const Candidate& candidate : candidates) {
        if (candidate.number == lostNumber)
            add(candidate.number);
    }
    for (const Candidate& candidate : candidates)
        add(candidate.number);
    return order;
}

void LinkWatch::Connected(int number) {
    identity_.reset();
    if (const std::optional<std::string> device = ComDevicePath(number)) {
        PortDevice described = DescribePort(number, *device);
        if (described.Usb())
            identity_ = std::move(described);
    }
}

void LinkWatch::Begin(int lostNumber) {
    lost_ = lostNumber;
    // The lost port's device as it was; whatever else is there now has had its chance.
    const std::optional<std::string> lostDevice = ComDevicePath(lost_);
    settled_.clear();
    refused_.clear();
    for (const auto& [number, device] : PresentPorts()) {
        if (number != lost_ && device != lostDevice)
            settled_.insert(device);
    }
}

void LinkWatch::BeginWaiting() {
    lost_ = 0;
    identity_.reset();
    settled_.clear();
    refused_.clear();
}

int LinkWatch::Look() {
    const std::vector<std::pair<int, std::string>> present = PresentPorts();
    const auto there = [&present](const std::string& device) {
        return std::any_of(present.begin(), present.end(),
                           [&device](const auto& entry) { return entry.second == device; });
    };
    // A device that went away is new again when it comes back.
    std::erase_if(settled_, [&there](const std::string& device) { return !there(device); });
    std::erase_if(refused_, [&there](const auto& entry) { return !there(entry.first); });

    std::vector<Candidate> candidates;
    // Each candidate's device, and its access rights before it is probed: a change during the
    // probe is a change.
    std::map<int, std::pair<std::string, std::string>> devices;
    for (const auto& [number, device] : present) {
        if (settled_.count(device))
            continue;
        std::string access = AccessState(device);
        const auto refused = refused_.find(device);
        if (refused != refused_.end() && refused->second == access)
            continue; // still as it was when it refused
        Candidate candidate{number, {}};
        // What the system knows of a port is read only when there is an identity to find.
        if (identity_)
            candidate.device = DescribePort(number, device);
        candidates.push_back(std::move(candidate));
        devices.emplace(number, std::make_pair(device, std::move(access)));
    }
    for (const int number : ProbeOrder(candidates, identity_, lost_)) {
        // Why a port could not be opened is the search's news for its not-found message, not
        // the watch's.
        if (search_.Probe(number, nullptr))
            return number;
        const auto& [device, access] = devices[number];
        if (search_.Refused()) {
            // Tried again once its rights changed (udev gives a new node its group and mode
            // just after the kernel made it), not taken for silence.
            refused_[device] = access;
        } else {
            refused_.erase(device);
            settled_.insert(device);
        }
        comPort_.Close();
    }
    return 0;
}
