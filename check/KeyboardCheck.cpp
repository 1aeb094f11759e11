#include "KeyboardCheck.h"

#include "CheckSteps.h"
#include "DeviceExchange.h"
#include "DeviceLink.h"

#include <kxr/AfComPort.h>

using namespace kxr;

KeyboardCheck::KeyboardCheck(const CheckOptions& options, std::ostream& progress,
                             TrafficRecord* record)
    : options_(options), screen_(progress, options.quiet),
      comPort_(std::make_unique<TAfComPort>(nullptr)) {
    // The name the console's component has: it appears in the write error.
    comPort_->SetName("ComPort");
    exchange_ = std::make_unique<DeviceExchange>(*comPort_, nullptr, record);
    // A lost line ends the run: nothing watches for the keyboard to come back.
    link_ =
        std::make_unique<DeviceLink>(*comPort_, *exchange_, screen_, DeviceLink::Recovery::None);
}

KeyboardCheck::~KeyboardCheck() {
    link_.reset();
    exchange_.reset();
    comPort_->Close();
}

CheckResult KeyboardCheck::Run() {
    CheckResult result;
    result.waitMs = options_.waitMs;
    const int port = options_.port ? link_->CercaKxrSu(*options_.port) : link_->CercaKxr();
    if (port < 0) {
        result.notFoundText = screen_.NotFoundMessage();
        result.AddChecks(options_);
        return result;
    }
    result.port = port;
    CheckSteps::Run(options_, {{*comPort_, *exchange_, *link_, result}});
    return result;
}
