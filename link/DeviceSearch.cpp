#include "DeviceSearch.h"

#include "CommPortList.h"
#include "DeviceExchange.h"
#include "KxrKeyboard.h"
#include "LinkScreen.h"
#include "LinkStatus.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>
#include <kxr/Exceptions.h>
#include <kxr/PortDevice.h>
#include <kxr/PortProblem.h>
#include <kxr/StringList.h>
#include <kxr/SysUtils.h>

using namespace kxr;

std::optional<int> DeviceSearch::PortNumber(const std::string& name) {
    // Only the three characters after the first three count, whatever those are: XYZ7 is port
    // 7, COM1000 is port 100.
    const std::string digits = name.size() > 3 ? name.substr(3, 3) : std::string();
    try {
        return StrToInt(digits);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

std::string DeviceSearch::UnopenedLine(int number, const EAfComPortCoreError& error) {
    // The device and what the system knows of it tell the user which port this is; what kept
    // it, and what to do, on the same line.
    const PortProblem problem = ProblemOf(error);
    return PortText(number, error.Device()) + ": " + problem.what +
           (problem.fix.empty() ? "" : "; " + problem.fix);
}

std::string DeviceSearch::NotFoundText(const std::vector<std::string>& unopened) {
    std::string text = NotFoundMessage;
    if (!unopened.empty())
        text += "\r\n";
    for (const std::string& line : unopened)
        text += "\r\n" + line;
    return text;
}

std::string DeviceSearch::UnlistedText(const std::string& why) {
    return "the serial ports could not be listed: " + why;
}

std::vector<int> DeviceSearch::PortsToTry() {
    TStringList names;
    GetCommPortList(names);
    names.Sort();
    std::vector<int> numbers;
    for (int i = 0; i < names.Count(); ++i) {
        // A name that gives no number (null-modem drivers call their ports CNCA0 and the like)
        // is passed over like a number out of range, so a keyboard on a later port is still
        // found.
        const std::optional<int> number = PortNumber(names[i]);
        if (number && *number >= FirstComNumber && *number <= LastComNumber)
            numbers.push_back(*number);
    }
    return numbers;
}

int DeviceSearch::Search() {
    unopened_.clear();
    for (const int number : PortsToTry()) {
        if (Probe(number, &unopened_))
            return number;
    }
    return -1;
}

int DeviceSearch::SearchOn(int number) {
    unopened_.clear();
    if (number >= FirstComNumber && number <= LastComNumber && Probe(number, &unopened_))
        return number;
    return -1;
}

bool DeviceSearch::Probe(int number, std::vector<std::string>* unopened) {
    if (!OpenForProbe(number, unopened) || !AskStatus())
        return false;
    DeviceExchange::AwaitReplies();
    return Answered();
}

bool DeviceSearch::OpenForProbe(int number, std::vector<std::string>* unopened,
                                const HolderSnapshot* holders) {
    screen_.ShowStatus(LinkStatus::Testing(number));
    // Closes the port that the previous probe left open; the one found must stay open, so the
    // close comes here and not after a failed probe.
    comPort_.Close();
    comPort_.SetComNumber(static_cast<std::uint16_t>(number));
    refused_ = false;
    try {
        comPort_.Open(holders);
    } catch (const EAfComPortCoreError& e) {
        refused_ = e.Why() == EAfComPortCoreError::Reason::AccessDenied;
        // Passed over in silence now; if no port answers, the user learns why this one could
        // not be tried, which may well be why the keyboard was not found.
        if (unopened)
            unopened->push_back(UnopenedLine(number, e));
        return false;
    } catch (...) {
        return false;
    }
    return true;
}

bool DeviceSearch::AskStatus() {
    try {
        exchange_.Ask(KxrKeyboard::StatusQuery);
        return true;
    } catch (...) {
        // A port that cannot be written is simply not the keyboard's.
        return false;
    }
}

bool DeviceSearch::Answered() const {
    return exchange_.Replied(KxrKeyboard::ReadyReply);
}
