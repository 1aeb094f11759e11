// A plan's steps on a keyboard whose line goes at a moment the test picks, run in this process
// over a mapped pseudo-terminal: what a step keeps when its reply and the loss of the line are
// noticed in the same wait.
#include "CheckLinkScreen.h"
#include "CheckSteps.h"
#include "DeviceExchange.h"
#include "DeviceLink.h"
#include "MappedPorts.h"
#include "Plan.h"
#include "TimedKeyboard.h"
#include "UiDriver.h"

#include <kxr/AfComPort.h>

#include <chrono>
#include <gtest/gtest.h>
#include <sstream>

using namespace kxr;
using namespace std::chrono_literals;

namespace {

PlanStep Step(const std::string& send, const std::string& reply) {
    PlanStep step;
    step.send = send;
    step.expect = PlanStep::Expect::Exact;
    step.reply = reply;
    step.timeoutMs = 2000;
    return step;
}

// The reply to the first step comes whole, and the line goes right after it is read, before
// the run has looked at the reply: the step passes with the reply's own time, and the next
// one, whose write the closed port refuses, ends in error with the port's reason in the run's.
TEST(CheckStepsLoss, AReplyAndALossInTheSameWaitKeepTheReplysTimeAndTheRefusedWritesReason) {
    UiDriver& ui = UiDriver::Get();
    MappedPorts ports;
    TimedKeyboard::Answers answers = TimedKeyboard::Identity();
    constexpr auto replyDelay = 60ms; // the keyboard's own time to answer the first step
    answers["[Led+Al]"] = {{replyDelay, "[Ok]"}};
    TimedKeyboard keyboard(ports.AddLine(1), answers);

    TAfComPort comPort(nullptr);
    comPort.SetName("ComPort");
    std::string lastBlock;
    DeviceExchange exchange(comPort, lastBlock, nullptr);
    std::ostringstream progress;
    CheckLinkScreen screen(progress, true);
    DeviceLink link(comPort, exchange, screen, DeviceLink::Recovery::None);
    ASSERT_EQ(link.SearchOn(1), 1) << progress.str();

    // Once the exchange has read the reply, the keyboard is pulled, and the loss is taken in
    // before the handler returns: the run's wait then ends with both.
    bool pulled = false;
    const TAfCPTDataReceivedEvent read = comPort.OnDataRecived;
    comPort.OnDataRecived = [&](TObject* sender, unsigned count) {
        read(sender, count);
        if (pulled || lastBlock != "[Ok]")
            return;
        pulled = true;
        keyboard.Stop();
        ports.Unplug(1);
        ASSERT_TRUE(ui.PumpUntil([&] { return link.Current() == DeviceLink::State::Lost; }, 5000))
            << "the loss of the line was never told";
    };

    Plan plan;
    plan.steps = {Step("Led+Al", "[Ok]"), Step("Buzzer+", "[Ok]")};
    CheckResult result;
    result.port = 1;
    CheckSteps::Run(plan, {{comPort, exchange, link, result}}, nullptr);
    comPort.Close();

    ASSERT_TRUE(pulled) << "the reply never came";
    ASSERT_EQ(result.commands.size(), 2u);
    const CheckResult::Command& answered = result.commands[0];
    EXPECT_EQ(answered.verdict, CheckResult::Verdict::Pass) << answered.why;
    EXPECT_TRUE(answered.complete);
    EXPECT_FALSE(answered.lost);
    EXPECT_EQ(answered.reply, "[Ok]");
    EXPECT_GE(answered.ms, replyDelay.count()) << "not the reply's time";
    const CheckResult::Command& refused = result.commands[1];
    EXPECT_EQ(refused.verdict, CheckResult::Verdict::Error);
    EXPECT_EQ(refused.why, "could not be sent");
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(result.lostText.rfind("KXR lost on COM1 (Write data error [requested: ", 0), 0u)
        << result.lostText;
    EXPECT_NE(result.lostText.find("] - ComPort)"), std::string::npos) << result.lostText;
}

} // namespace
