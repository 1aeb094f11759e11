#include "KeyboardCheck.h"

#include "CheckSteps.h"
#include "DeviceExchange.h"
#include "DeviceLink.h"
#include "Plan.h"

#include <kxr/AfComPort.h>

using namespace kxr;

KeyboardCheck::KeyboardCheck(std::optional<int> port, bool quiet, std::ostream& progress,
                             TrafficRecord* record)
    : port_(port), screen_(progress, quiet), comPort_(std::make_unique<TAfComPort>(nullptr)) {
    // The name the console's component has: it appears in the write error.
    comPort_->SetName("ComPort");
    exchange_ = std::make_unique<DeviceExchange>(*comPort_, lastBlock_, nullptr, record);
    // A lost line ends the run: nothing watches for the keyboard to come back.
    link_ =
        std::make_unique<DeviceLink>(*comPort_, *exchange_, screen_, DeviceLink::Recovery::None);
}

KeyboardCheck::~KeyboardCheck() {
    link_.reset();
    exchange_.reset();
    comPort_->Close();
}

CheckResult KeyboardCheck::Run(const Plan& plan, Confirmation* confirm) {
    CheckResult result;
    result.plan = plan.name;
    result.started = std::chrono::system_clock::now();
    const int port = port_ ? link_->SearchOn(*port_) : link_->Search();
    if (port < 0) {
        result.notFoundText = link_->NotFoundText();
        result.AddChecks(plan);
        result.ended = std::chrono::system_clock::now();
        return result;
    }
    result.port = port;
    CheckSteps::Run(plan, {{*comPort_, *exchange_, *link_, result}}, confirm);
    return result;
}
