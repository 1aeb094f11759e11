#include "DeviceLink.h"

#include "DeviceExchange.h"
#include "DeviceSearch.h"
#include "LinkScreen.h"
#include "LinkStatus.h"
#include "LinkWatch.h"

#include <kxr/AfComPort.h>
#include <kxr/DeviceNotices.h>
#include <kxr/ErrorBox.h>
#include <kxr/Timer.h>

#include <exception>

using namespace kxr;

DeviceLink::DeviceLink(TAfComPort& comPort, DeviceExchange& exchange, LinkScreen& screen,
                       Recovery recovery)
    : comPort_(comPort), exchange_(exchange), screen_(screen),
      search_(std::make_unique<DeviceSearch>(comPort, exchange, screen)),
      watchWhenLost_(recovery == Recovery::Watch) {
    if (recovery != Recovery::None) {
        watch_ = std::make_unique<LinkWatch>(comPort, *search_);
        notices_ = std::make_unique<TDeviceNotices>(nullptr);
        notices_->OnChange = [this](TObject*) { Look(); };
        timer_ = std::make_unique<TTimer>(nullptr);
        timer_->SetInterval(SafetyLookMs);
        timer_->OnTimer = [this](TObject*) { Look(); };
    }
    comPort_.OnLineLost = [this](TObject*) { LineLost(); };
}

DeviceLink::~DeviceLink() {
    comPort_.OnLineLost = nullptr;
}

int DeviceLink::Search() {
    state_ = State::Searching;
    try {
        return Finish(search_->Search());
    } catch (...) {
        state_ = State::Idle;
        throw;
    }
}

int DeviceLink::SearchOn(int number) {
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
    if (watch_)
        watch_->Connected(number);
    // From the console on, what comes in is logged, whatever becomes of the line.
    exchange_.LogReceived(true);
    screen_.RevealConsole();
    screen_.ShowStatus(LinkStatus::Found(number));
}

std::string DeviceLink::NotFoundText() const {
    return search_->NotFoundText();
}

bool DeviceLink::BeginProbe(int number, std::vector<std::string>& unopened,
                            const HolderSnapshot& holders) {
    state_ = State::Searching;
    if (search_->OpenForProbe(number, &unopened, &holders) && search_->AskStatus())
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

void DeviceLink::Wait() {
    if (!watch_ || (state_ != State::Idle && state_ != State::Lost))
        return;
    // A lost port has let its device go already.
    comPort_.Close();
    state_ = State::Waiting;
    number_ = 0;
    // Listening first: a port that comes while the first look runs is told, and looked at.
    StartWatching();
    watch_->BeginWaiting();
    Look();
}

void DeviceLink::LineLost() {
    // Only the link's own line counts: a port that goes away while it is probed is just not
    // the keyboard's.
    if (state_ != State::Connected)
        return;
    state_ = State::Lost;
    screen_.ShowStatus(LinkStatus::Lost(number_));
    if (watchWhenLost_) {
        StartWatching();
        watch_->Begin(number_);
    }
}

void DeviceLink::StartWatching() {
    lastFailure_.clear();
    notices_->SetEnabled(true);
    timer_->SetEnabled(true);
}

void DeviceLink::StopWatching() {
    notices_->SetEnabled(false);
    timer_->SetEnabled(false);
}

std::string DeviceLink::WaitingStatus() const {
    return state_ == State::Lost ? LinkStatus::Lost(number_) : std::string();
}

void DeviceLink::Look() {
    if (state_ != State::Lost && state_ != State::Waiting)
        return;
    // Probes handle messages while they wait: no second look may start inside this one, and a
    // notice that comes meanwhile has the look made again once this one is over.
    if (looking_) {
        again_ = true;
        return;
    }
    looking_ = true;
    int found = 0;
    std::exception_ptr failure;
    do {
        again_ = false;
        try {
            found = watch_->Look();
            failure = nullptr;
        } catch (...) {
            failure = std::current_exception();
        }
    } while (!found && again_);
    looking_ = false;

    if (found) {
        StopWatching();
        lastFailure_.clear();
        if (state_ == State::Waiting) {
            Connect(found);
            return;
        }
        state_ = State::Connected;
        number_ = found;
        watch_->Connected(found);
        screen_.ShowStatus(LinkStatus::Found(found));
        return;
    }
    // The probes showed the ports they tried; the link still waits.
    screen_.ShowStatus(WaitingStatus());
    if (!failure) {
        lastFailure_.clear();
        return;
    }
    // The watch goes on: the next look may well succeed (a registry value rewritten, a port
    // that opens). The user is told of a failure once, not at every look that meets it again.
    const std::string text = ExceptionMessage(failure);
    if (text == lastFailure_)
        return;
    lastFailure_ = text;
    std::rethrow_exception(failure);
}
