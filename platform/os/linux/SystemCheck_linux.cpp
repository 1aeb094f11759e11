// The machine's side of the serial ports on Linux: what keeps a user's program from a port
// besides another program holding it. Everything is read through SystemPath, so that a test's
// fixture folder can stand in for the machine.
#include "BrlttyRules_linux.h"
#include "Confinement_linux.h"
#include "GroupAccess_linux.h"
#include "LatencyTimer_linux.h"
#include "PortMap_linux.h"
#include "ProcessList_linux.h"
#include "SerialServices_linux.h"
#include "UdevDatabase_linux.h"
#include "UdevRule_linux.h"
#include "UsbDevice_linux.h"

#include <kxr/ComDevicePath.h>
#include <kxr/SystemCheck.h>

#include <map>

namespace kxr {

namespace {

// The device of each port that has one, by COM number.
using Devices = std::map<int, std::string>;

// "COM3 /dev/ttyACM0".
std::string Port(int number, const std::string& device) {
    // The number and the device stand side by side because the user knows the port by one and the
    // system's tools by the other.
    return ComName(number) + " " + device;
}

std::string Running(int pid) {
    return "running (pid " + std::to_string(pid) + ")";
}

// Adds one finding for each port whose standing is not Missing, in rising COM order because the
// map is sorted by number. Read gathers the facts, Judge turns them into one standing, and the
// verdict, the text and the fix all rest on that standing.
void CheckAccess(const Devices& devices, std::vector<SystemFinding>& findings) {
    for (const auto& [number, device] : devices) {
        const GroupAccess::Facts facts = GroupAccess::Read(device);
        const GroupAccess::Standing standing = GroupAccess::Judge(facts);
        if (standing == GroupAccess::Standing::Missing)
            continue; // the port's own line tells that it is gone
        findings.push_back({"access", GroupAccess::MayOpen(standing),
                            Port(number, device) + ": " + GroupAccess::Finding(facts, standing),
                            GroupAccess::Fix(device, facts, standing)});
    }
}

// Adds at least one finding in every case: a passing one when ModemManager is not running, a
// passing one when no port is on USB, and otherwise one for each USB port.
void CheckModemManager(const Devices& devices, std::vector<SystemFinding>& findings) {
    const std::string topic = services::ModemManager;
    const std::optional<int> pid = RunningProcess(services::ModemManager);
    if (!pid) {
        findings.push_back({topic, true, "not running", {}});
        return;
    }
    bool usb = false;
    for (const auto& [number, device] : devices) {
        const std::optional<UsbDevice> owner = UsbDeviceOf(device);
        if (!owner)
            continue;
        usb = true;
        const std::string port = Port(number, device) + " (" + owner->Ids() + ")";
        // Property returns an optional, and an empty one is unequal to "1". So a device without a
        // udev record, a record without the property and a value other than "1" all go on to the
        // failing finding.
        if (UdevDatabase::Property(device, services::ModemManagerIgnore) == "1") {
            findings.push_back(
                {topic, true, Running(*pid) + "; told to leave " + port + " alone", {}});
            continue;
        }
        // The verdict follows udev's database, not the rule files: a new rule changes nothing here
        // until udev has reloaded its rules and handled the device again, as the commands of
        // UdevRule::InstallCommands ask.
        findings.push_back({topic, false,
                            Running(*pid) + " and not told to leave " + port + " alone (no " +
                                services::ModemManagerIgnore +
                                " in udev's database): it may take the port "
                                "for seconds after it appears",
                            "a udev rule with ENV{" + services::ModemManagerIgnore +
                                "}=\"1\" for " + owner->Ids() +
                                " (for the keyboard, the rule below); with no modem to serve: "
                                "sudo systemctl disable --now ModemManager"});
    }
    if (!usb)
        findings.push_back(
            {topic, true, Running(*pid) + "; no USB serial port to keep it from", {}});
}

// Unlike the ModemManager check, this one may add nothing: a port for which LatencyTimerMs gives
// no value is left out without a word.
void CheckLatency(const Devices& devices, std::vector<SystemFinding>& findings) {
    for (const auto& [number, device] : devices) {
        if (const std::optional<int> ms = LatencyTimerMs(device))
            findings.push_back(LatencyFinding(Port(number, device), device, *ms));
    }
}

// Goes through every USB device present rather than the ports given to other checks, since a
// device that brltty has taken may have lost its serial port. Adds exactly one finding, however
// many devices match.
void CheckBrltty(std::vector<SystemFinding>& findings) {
    const std::string topic = services::Brltty;
    const std::optional<int> pid = RunningProcess(services::Brltty);
    const std::set<std::string> claimed = BrlttyRules::ClaimedIds();
    std::string matched;
    for (const UsbDevice& device : UsbDevicesPresent()) {
        // Ids match as exact text, so ClaimedIds has to spell them as UsbDevice::Ids does: vendor,
        // colon, product, with sysfs's lower-case hex digits.
        if (!claimed.count(device.Ids()))
            continue;
        // Two matches, the second without a product string, read "1234:abcd (Keyboard, USB 1-1.3),
        // 1234:abce (USB 1-2)".
        matched += (matched.empty() ? "" : ", ") + device.Ids() + " (" +
                   (device.product.empty() ? "" : device.product + ", ") + "USB " + device.name +
                   ")";
    }
    const std::string state = pid ? Running(*pid) : "not running";
    // This case comes first because an empty claimed set leaves matched empty too, and the next
    // branch would speak of rules that are not there. Only a running brltty together with a
    // plugged-in device it claims is a failure.
    if (claimed.empty() && !pid) {
        findings.push_back({topic, true, "not running; no rules of its", {}});
    } else if (matched.empty()) {
        findings.push_back(
            {topic, true, state + "; its rules name no USB device that is plugged in", {}});
    } else if (!pid) {
        // Its rules start it when such a device comes; it is not holding one now.
        findings.push_back(
            {topic, true, state + "; its rules name " + matched + ", plugged in", {}});
    } else {
        findings.push_back({topic, false,
                            state + " and its rules claim " + matched +
                                ", taking it for a braille display: its serial port goes away",
                            services::BrlttyFix});
    }
}

// Concerns the program's own process, so it takes no ports. The switch has no default: a new kind
// needs a case of its own, or the topic goes unreported.
void CheckConfinement(std::vector<SystemFinding>& findings) {
    const std::string topic = "confinement";
    const Confinement confinement = Confinement::OfThisProcess();
    switch (confinement.kind) {
    case Confinement::Kind::None:
        findings.push_back({topic, true, "none (not in a snap or a flatpak)", {}});
        return;
    case Confinement::Kind::Snap:
        findings.push_back(
            {topic, false,
             "inside the snap " + confinement.name + ", whose confinement keeps serial devices out",
             "let it use USB serial devices: sudo snap connect " + confinement.name +
                 ":raw-usb; or install the Debian package"});
        return;
    case Confinement::Kind::Flatpak:
        if (confinement.deviceAccess) {
            findings.push_back(
                {topic,
                 true,
                 "inside the flatpak " + confinement.name + ", which may use every device",
                 {}});
            return;
        }
        findings.push_back(
            {topic, false,
             "inside the flatpak " + confinement.name + ", which sees no serial device",
             "let it use devices: flatpak override --user --device=all " + confinement.name});
        return;
    }
}

// Judges the folder before reading it: the other states end with one finding, and only Usable goes
// on to the links, as a folder that others control could send a COM number to any device.
void CheckLinksFolder(std::vector<SystemFinding>& findings) {
    const std::string topic = "port links";
    const std::string folder = PortMap::LinksFolder();
    using State = PortMap::FolderState;
    switch (PortMap::LinksFolderState(folder)) {
    case State::Missing:
        findings.push_back({topic, true, folder + ": none (no COM number pinned)", {}});
        return;
    case State::NotAFolder:
        findings.push_back({topic, false, folder + ": not a folder, so it is not read",
                            "rm " + folder + "; mkdir -m 700 " + folder});
        return;
    case State::NotOurs:
        findings.push_back({topic, false,
                            folder + ": belongs to another user, so it is not read: the "
                                     "links in it could lead anywhere",
                            "make one of your own: set XDG_RUNTIME_DIR (as a desktop login "
                            "does), or remove this folder with its owner's leave"});
        return;
    case State::OthersMayWrite:
        findings.push_back({topic, false, folder + ": others may write to it, so it is not read",
                            "chmod o-w " + folder});
        return;
    case State::Usable:
        break;
    }
    const std::vector<PortMap::Link> links = PortMap::Links(folder);
    int dangling = 0;
    for (const PortMap::Link& link : links) {
        if (link.device)
            continue;
        ++dangling;
        findings.push_back({topic, false,
                            folder + "/" + link.name + " leads to " + link.target +
                                ", which is no device now: COM" + std::to_string(link.number) +
                                " opens nothing",
                            "plug the device in, or rm " + folder + "/" + link.name});
    }
    // The summary says that each link leads to a device, so it is added only when none dangles. An
    // empty folder also lands here, as "0 links".
    if (dangling == 0) {
        const std::size_t count = links.size();
        findings.push_back({topic,
                            true,
                            folder + ": yours, closed to others; " + std::to_string(count) +
                                (count == 1 ? " link" : " links") + ", each to a device",
                            {}});
    }
}

} // namespace

// The order of the checks is the order of the findings returned. With no device found, the access
// and latency checks add nothing, while the others still report on the machine.
std::vector<SystemFinding> CheckSerialSystem(const std::vector<int>& numbers) {
    Devices devices;
    for (const int number : numbers) {
        // A number with no device is dropped here, so the port checks do not mention it; a number
        // given twice takes one place in the map.
        if (const std::optional<std::string> device = ComDevicePath(number))
            devices[number] = *device;
    }
    std::vector<SystemFinding> findings;
    CheckAccess(devices, findings);
    CheckModemManager(devices, findings);
    CheckLatency(devices, findings);
    CheckBrltty(findings);
    CheckConfinement(findings);
    CheckLinksFolder(findings);
    return findings;
}

// The rule picks out its device by vendor and product id, so a port that is not on USB gets none.
std::optional<KeyboardRule> KeyboardRuleFor(const PortDevice& device) {
    if (!device.Usb())
        return std::nullopt;
    const UdevRule rule(device.vendorId, device.productId);
    return KeyboardRule{rule.Text(), rule.FileName(), rule.InstallCommands()};
}

} // namespace kxr
