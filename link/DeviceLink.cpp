#include "DeviceLink.h"

#include "DeviceSearch.h"
#include "LinkScreen.h"
#include "LinkStatus.h"
#include "LinkWatch.h"

#include <kxr/AfComPort.h>
#include <kxr/ErrorBox.h>
#include <kxr/Timer.h>

#include <exception>

using namespace kxr;

DeviceLink::DeviceLink(TAfComPort& comPort, DeviceExchange& exchange, LinkScreen& screen,
                       Recovery recovery)
    : comPort_(comPort), screen_(screen),
      search_(std::make_unique<DeviceSearch>(comPort, exchange, screen)) {
    if (recovery == Recovery::Watch) {
        watch_ = std::make_unique<LinkWatch>(comPort, *search_);
        timer_ = std::make_unique<TTimer>(nullptr);
        timer_->SetInterval(WatchIntervalMs);
        timer_->OnTimer = [this](TObject*) { Look(); };
    }
    comPort_.OnLineLost = [this](TObject*) { LineLost(); };
}

DeviceLink::~DeviceLink() {
    comPort_.OnLineLost = nullptr;
}

int DeviceLink::CercaKxr() {
    state_ = State::Searching;
    try {
        return Finish(search_->Search());
    } catch (...) {
        state_ = State::Idle;
        throw;
    }
}

int DeviceLink::CercaKxrSu(int number) {
    state_ = State::Searching;
    return Finish(search_->SearchOn(number));
}

int DeviceLink::Finish(int found) {
    if (found < 0) {
        state_ = State::Idle;
        screen_.ShowStatus("");
        screen_.ShowNotFound(search_->NotFoundText());
        return -1;
    }
    Connect(found);
    return found;
}

void DeviceLink::Connect(int number) {
    state_ = State::Connected;
    number_ = number;
    screen_.RevealConsole();
    screen_.ShowStatus(LinkStatus::Found(number));
}

bool DeviceLink::BeginProbe(int number, std::vector<std::string>& unopened) {
    state_ = State::Searching;
    if (search_->OpenForProbe(number, &unopened) && search_->AskStatus())
        return true;
    state_ = State::Idle;
    comPort_.Close();
    return false;
}

bool DeviceLink::EndProbe() {
    if (state_ != State::Searching)
        return false;
    if (!search_->Answered()) {
        state_ = State::Idle;
        comPort_.Close();
        return false;
    }
    Connect(comPort_.ComNumber());
    return true;
}

void DeviceLink::LineLost() {
    // Only the link's own line counts: a port that goes away while it is probed is just not
    // the keyboard's.
    if (state_ != State::Connected)
        return;
    state_ = State::Lost;
    screen_.ShowStatus(LinkStatus::Lost(number_));
    if (watch_) {
        watch_->Begin(number_);
        timer_->SetEnabled(true);
    }
}

void DeviceLink::Look() {
    // Probes handle messages while they wait: no second look may start inside this one.
    if (looking_)
        return;
    looking_ = true;
    int found = 0;
    try {
        found = watch_->Look();
    } catch (...) {
        looking_ = false;
        // The watch goes on: the next look may well succeed (a registry value rewritten, a port
        // that opens). The user is told of a failure once, not at every look that meets it
        // again, and the status says again that the keyboard is away.
        screen_.ShowStatus(LinkStatus::Lost(number_));
        const std::string failure = ExceptionMessage(std::current_exception());
        if (failure == lastFailure_)
            return;
        lastFailure_ = failure;
        throw;
    }
    looking_ = false;
    lastFailure_.clear();
    if (found) {
        timer_->SetEnabled(false);
        state_ = State::Connected;
        number_ = found;
        screen_.ShowStatus(LinkStatus::Found(found));
        return;
    }
    // The probes showed the ports they tried; the link is still lost.
    screen_.ShowStatus(LinkStatus::Lost(number_));
}
