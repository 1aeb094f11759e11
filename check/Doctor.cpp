/*
 * Collects findings in one list: the system's, then one for each port, then the keyboard's. The
 * numbers come from the one port asked for or from the port list, and the same options steer the
 * keyboard search at the end. Each step appends its findings to the shared result, and a single
 * failed one is enough for the status Problems.
 */
#include "Doctor.h"

#include "CheckResult.h"
#include "DeviceSearch.h"
#include "KeyboardCheck.h"
#include "Plan.h"
#include "ShownText.h"

#include <kxr/ComDevicePath.h>
#include <kxr/Exceptions.h>
#include <kxr/PortProblem.h>

namespace {

// What to do about a port that something keeps, when the system had nothing more to say.
std::string PortFix(const kxr::EAfComPortCoreError& obstacle, const kxr::PortProblem& problem) {
    if (!problem.fix.empty())
        return problem.fix;
    using Reason = kxr::EAfComPortCoreError::Reason;
    switch (obstacle.Why()) {
    case Reason::InUse:
        // The holder may be unknown although the port is in use; only a known one can be named
        // with its process number.
        if (const auto& holder = obstacle.Holder())
            return "close the port in " + holder->program + ", or end it: kill " +
                   std::to_string(holder->pid);
        return "close the program that has it open";
    case Reason::NoSuchDevice:
        return "nothing answers to it now: plug the device in";
    // Other reasons get no advice: with an empty fix the text report leaves out the fix line and
    // the JSON report writes null.
    default:
        return {};
    }
}

// "/dev/ttyACM0, KXR keyboard (1234:abcd): what", without what when it is empty.
std::string Joined(const std::string& device, const std::string& what) {
    if (device.empty())
        return what;
    return what.empty() ? device : device + ": " + what;
}

} // namespace

DoctorResult Doctor::Run() {
    DoctorResult result;
    std::vector<int> numbers;
    if (options_.port) {
        numbers.push_back(*options_.port);
    } else {
        try {
            numbers = DeviceSearch::PortsToTry();
        } catch (const kxr::ERegistryException& e) {
            // Without the list there are no numbers to look at, so the run ends here with this one
            // failed finding.
            result.findings.push_back(
                {"ports", false, DeviceSearch::UnlistedText(e.Message()), {}});
            return result;
        }
    }
    // This assigns the whole list, so it has to come before the port and keyboard steps, which
    // append to it.
    result.findings = kxr::CheckSerialSystem(numbers);
    for (const int number : numbers)
        LookAtPort(number, result);
    FindKeyboard(result);
    return result;
}

void Doctor::LookAtPort(int number, DoctorResult& result) {
    DoctorResult::Port port;
    port.number = number;
    // A number that leads to no device keeps an empty path and a default identity, but is still
    // tested for an obstacle below.
    port.device = kxr::ComDevicePath(number).value_or("");
    if (!port.device.empty())
        port.identity = kxr::DescribePort(number, port.device);
    const std::string device = kxr::DeviceText(port.identity);
    const std::string topic = kxr::ComName(number);
    const std::optional<kxr::EAfComPortCoreError> obstacle = kxr::PortObstacle(number);
    if (!obstacle) {
        port.free = true;
        result.findings.push_back({topic, true, Joined(device, "free"), {}});
    } else {
        port.holder = obstacle->Holder();
        const kxr::PortProblem problem = kxr::ProblemOf(*obstacle);
        result.findings.push_back(
            {topic, false, Joined(device, problem.what), PortFix(*obstacle, problem)});
    }
    result.ports.push_back(std::move(port));
}

void Doctor::FindKeyboard(DoctorResult& result) {
    // Only the search and who the keyboard is: nothing else is sent.
    CheckResult found;
    try {
        KeyboardCheck check(options_.port, options_.quiet, progress_);
        // An empty plan asks no questions, so there need not be anyone to answer them.
        found = check.Run(Plan(), nullptr);
    } catch (const kxr::ERegistryException& e) {
        // The findings made so far stay; the failed search is added as one more.
        result.findings.push_back({"keyboard", false, DeviceSearch::UnlistedText(e.Message()), {}});
        return;
    }
    if (!found.Found()) {
        result.findings.push_back({"keyboard", false, "none answered",
                                   "plug it in; the lines above tell what keeps a port from it"});
        return;
    }
    DoctorResult::Keyboard keyboard;
    keyboard.port = found.port;
    keyboard.device = kxr::ComDevicePath(found.port).value_or("");
    if (!keyboard.device.empty())
        keyboard.identity = kxr::DescribePort(found.port, keyboard.device);
    keyboard.model = found.identity[CheckResult::Model].shown;
    keyboard.serial = found.identity[CheckResult::Serial].shown;
    // Model and serial number may each be missing, so the text is built from what there is: with
    // neither it reads "a keyboard, on COM3".
    std::string text = keyboard.model ? ShownText(*keyboard.model) : "a keyboard";
    if (keyboard.serial)
        text += ", serial no. " + ShownText(*keyboard.serial);
    text += ", on COM" + std::to_string(found.port);
    const std::string device = kxr::DeviceText(keyboard.identity);
    if (!device.empty())
        text += ": " + device;
    result.findings.push_back({"keyboard", true, text, {}});
    result.rule = kxr::KeyboardRuleFor(keyboard.identity);
    // Moved last because the lines above still read its identity. A rule is thus set only along
    // with a keyboard, which the text report relies on.
    result.keyboard = std::move(keyboard);
}
