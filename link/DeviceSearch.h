#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kxr {
class EAfComPortCoreError;
class HolderSnapshot;
class TAfComPort;
} // namespace kxr
class DeviceExchange;
class LinkScreen;

// The search for the keyboard over the serial ports the registry records. The names are
// sorted, a port number is read from each (characters 4 to 6), and the ports whose number is a
// COM number (FirstComNumber to LastComNumber) are opened one after another and asked
// [Status?]; the first that answers [Ready...] stays open. What the link then is, and what the
// user is told at the end, is DeviceLink's. Runs on the user-interface thread.
class DeviceSearch {
public:
    static inline const std::string NotFoundMessage =
        "KXR Virtual Com not found!\r\n"
        "If the keyboard is configured as a HID Joystick\r\n"
        "calibrate and test it in Control Panel/Game devices/KXR/Properties";

    DeviceSearch(kxr::TAfComPort& comPort, DeviceExchange& exchange, LinkScreen& screen)
        : comPort_(comPort), exchange_(exchange), screen_(screen) {}

    // Probes the ports in the search's order; the number of the first that answered, or -1.
    // Errors of the port list itself pass out before any port is tried.
    int Search();
    // The same over COM `number` alone, for a user who knows where the keyboard is. The port
    // list is not read.
    int SearchOn(int number);

    // The ports that could not be opened in the last search, each with why, in words a user
    // can act on ("COM3: in use by another program").
    const std::vector<std::string>& Unopened() const { return unopened_; }
    // What the user is told when no port answered: the not-found message, and after a blank
    // line the ports that could not be opened, if any.
    std::string NotFoundText() const { return NotFoundText(unopened_); }
    static std::string NotFoundText(const std::vector<std::string>& unopened);
    // One port that could not be opened, and why.
    static std::string UnopenedLine(int number, const kxr::EAfComPortCoreError& error);
    // Why no port was tried: the port list itself could not be read, for the reason given (the
    // message of the error that PortsToTry let out).
    static std::string UnlistedText(const std::string& why);

    // Tries COM `number`: shows "Testing COMn...", closes the port the previous probe left
    // open, opens this one and asks [Status?]; true when [Ready...] came within the reply wait,
    // and the port stays open. Why a port could not be opened goes to `unopened`, if given.
    bool Probe(int number, std::vector<std::string>* unopened);
    // The probe's steps, so that several ports can be asked with one reply wait
    // (DeviceExchange::AwaitReplies) between asking and testing. OpenForProbe shows
    // "Testing COMn...", closes the port the previous probe left open and opens this one; false
    // when it could not be opened, and why goes to `unopened`, if given. Who holds a port in use
    // is looked up in `holders`, when given (see TAfComPort::Open).
    bool OpenForProbe(int number, std::vector<std::string>* unopened,
                      const kxr::HolderSnapshot* holders = nullptr);
    // Whether the last OpenForProbe failed because this user may not open the port.
    bool Refused() const { return refused_; }
    // Asks [Status?] on the port opened; false when it cannot be written.
    bool AskStatus();
    // After the reply wait: whether the port answered [Ready...].
    bool Answered() const;

    // The COM numbers the search tries, in its order: the port list sorted, each name's number
    // by PortNumber, names that give none or a number out of range passed over. Errors of the
    // port list pass out.
    static std::vector<int> PortsToTry();
    // The number that characters 4 to 6 of a port name give by the integer rule, or none when
    // the rule refuses them (a name such as CNCA0, or COM alone).
    static std::optional<int> PortNumber(const std::string& name);

private:
    kxr::TAfComPort& comPort_;
    DeviceExchange& exchange_;
    LinkScreen& screen_;
    std::vector<std::string> unopened_;
    bool refused_ = false;
};
