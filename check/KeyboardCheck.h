#pragma once

#include "CheckOptions.h"
#include "CheckResult.h"
#include "CheckSearchScreen.h"

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

namespace kxr {
class TAfComPort;
}
class DeviceExchange;
class DeviceSearch;

// One run of kxr-check on the console's own link: the device search (or the one port asked
// for), the identity queries, the commands with their replies, and the checks. Runs on the
// thread that initialised the application; handles messages only while it waits.
class KeyboardCheck {
public:
    KeyboardCheck(const CheckOptions& options, std::ostream& progress);
    ~KeyboardCheck();
    KeyboardCheck(const KeyboardCheck&) = delete;
    KeyboardCheck& operator=(const KeyboardCheck&) = delete;

    // Errors of the port list itself pass out, as they do from the console's search.
    CheckResult Run();

private:
    using Clock = std::chrono::steady_clock;

    void ReadIdentity(CheckResult& result);
    void SendCommands(CheckResult& result);
    // The reply to a command: blocks taken in until one ends in "]" or the wait is over.
    void Collect(CheckResult::Command& command);
    void OnData();
    void TellLost(CheckResult& result, std::string why);

    CheckOptions options_;
    CheckSearchScreen screen_;
    std::unique_ptr<kxr::TAfComPort> comPort_;
    std::unique_ptr<DeviceExchange> exchange_;
    std::unique_ptr<DeviceSearch> search_;
    bool lineLost_ = false;
    // While a command waits for its reply: the command, and when it was written.
    CheckResult::Command* collecting_ = nullptr;
    Clock::time_point sent_;
};
