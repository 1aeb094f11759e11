#include "LinkWatch.h"

#include "DeviceSearch.h"
#include "SearchScreen.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>
#include <kxr/SysUtils.h>
#include <kxr/Timer.h>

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

LinkWatch::LinkWatch(TAfComPort& comPort, DeviceSearch& search, SearchScreen& screen)
    : comPort_(comPort), search_(search), screen_(screen),
      timer_(std::make_unique<TTimer>(nullptr)) {
    timer_->SetInterval(IntervalMs);
    timer_->OnTimer = [this](TObject*) { Look(); };
}

LinkWatch::~LinkWatch() = default;

std::string LinkWatch::LostText(int number) {
    return "KXR lost on COM" + IntToStr(number);
}

bool LinkWatch::Watching() const {
    return watching_;
}

void LinkWatch::Start(int lostNumber) {
    lost_ = lostNumber;
    screen_.ShowStatus(LostText(lost_));
    // The lost port's device as it was; whatever else is there now has had its chance.
    const std::optional<std::string> lostDevice = ComDevicePath(lost_);
    settled_.clear();
    for (const auto& [number, device] : PresentPorts()) {
        if (number != lost_ && device != lostDevice)
            settled_.insert(device);
    }
    watching_ = true;
    timer_->SetEnabled(true);
}

void LinkWatch::Look() {
    // Probes handle messages while they wait: no second look may start inside this one.
    timer_->SetEnabled(false);
    const std::map<int, std::string> present = PresentPorts();
    // A device that went away is new again when it comes back.
    std::erase_if(settled_, [&present](const std::string& device) {
        return std::none_of(present.begin(), present.end(),
                            [&device](const auto& entry) { return entry.second == device; });
    });
    for (const auto& [number, device] : present) {
        if (settled_.count(device))
            continue;
        if (Probe(number)) {
            watching_ = false;
            screen_.ShowStatus("KXR found on COM" + IntToStr(number));
            return;
        }
        settled_.insert(device);
    }
    timer_->SetEnabled(true);
}

bool LinkWatch::Probe(int number) {
    if (search_.Probe(number))
        return true;
    // Unlike the search, nothing is left open while the keyboard is away.
    comPort_.Close();
    screen_.ShowStatus(LostText(lost_));
    return false;
}
