#include "LinkWatch.h"

#include "CommPortList.h"
#include "DeviceExchange.h"
#include "DeviceSearch.h"
#include "KxrKeyboard.h"
#include "SearchScreen.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>
#include <kxr/StringList.h>
#include <kxr/SysUtils.h>
#include <kxr/Timer.h>

#include <map>

using namespace kxr;

namespace {

// COM number -> device, for the ports listed now that the search would try.
std::map<int, std::string> PresentPorts() {
    TStringList names;
    GetCommPortList(names);
    names.Sort();
    std::map<int, std::string> present;
    for (int i = 0; i < names.Count(); ++i) {
        const std::optional<int> number = DeviceSearch::PortNumber(names[i]);
        if (!number || *number < DeviceSearch::FirstPort || *number > DeviceSearch::LastPort)
            continue;
        if (const std::optional<std::string> device = ComDevicePath(*number))
            present.emplace(*number, *device);
    }
    return present;
}

} // namespace

LinkWatch::LinkWatch(TAfComPort& comPort, DeviceExchange& exchange, SearchScreen& screen)
    : comPort_(comPort), exchange_(exchange), screen_(screen),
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
    for (auto it = settled_.begin(); it != settled_.end();) {
        bool there = false;
        for (const auto& entry : present)
            there = there || entry.second == *it;
        it = there ? std::next(it) : settled_.erase(it);
    }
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
    screen_.ShowStatus("Testing COM" + IntToStr(number) + "...");
    comPort_.Close();
    comPort_.SetComNumber(static_cast<std::uint16_t>(number));
    bool answered = false;
    try {
        comPort_.Open();
        answered =
            exchange_.MessaggioConRisposta(KxrKeyboard::StatusQuery, KxrKeyboard::ReadyReply);
    } catch (...) {
        answered = false;
    }
    if (!answered) {
        // Unlike the search, nothing is left open while the keyboard is away.
        comPort_.Close();
        screen_.ShowStatus(LostText(lost_));
    }
    return answered;
}
