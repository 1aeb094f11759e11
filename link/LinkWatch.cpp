#include "LinkWatch.h"

#include "DeviceSearch.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>

#include <algorithm>
#include <map>

using namespace kxr;

namespace {

// COM number -> device, for the ports listed now that the search would try.
std::map<int, std::string> PresentPorts() {
    std::map<int, std::string> present;
    for (const int number : DeviceSearch::PortsToTry()) {
        if (const std::optional<std::string> device = ComDevicePath(number))
            present.emplace(number, *device);
    }
    return present;
}

} // namespace

void LinkWatch::Begin(int lostNumber) {
    lost_ = lostNumber;
    // The lost port's device as it was; whatever else is there now has had its chance.
    const std::optional<std::string> lostDevice = ComDevicePath(lost_);
    settled_.clear();
    for (const auto& [number, device] : PresentPorts()) {
        if (number != lost_ && device != lostDevice)
            settled_.insert(device);
    }
}

int LinkWatch::Look() {
    const std::map<int, std::string> present = PresentPorts();
    // A device that went away is new again when it comes back.
    std::erase_if(settled_, [&present](const std::string& device) {
        return std::none_of(present.begin(), present.end(),
                            [&device](const auto& entry) { return entry.second == device; });
    });
    for (const auto& [number, device] : present) {
        if (settled_.count(device))
            continue;
        // Why a port could not be opened is the search's news for its not-found message, not
        // the watch's.
        if (search_.Probe(number, nullptr))
            return number;
        settled_.insert(device);
        comPort_.Close();
    }
    return 0;
}
