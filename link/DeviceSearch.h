#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kxr {
class EAfComPortCoreError;
class TAfComPort;
} // namespace kxr
class DeviceExchange;
class SearchScreen;

// The search for the keyboard over the serial ports the registry records. The names are
// sorted, a port number is read from each (characters 4 to 6), and the ports whose number is a
// COM number (FirstComNumber to LastComNumber) are opened one after another and asked
// [Status?]; the first that answers [Ready...] stays open as the device link. Runs on the
// user-interface thread.
class DeviceSearch {
public:
    static inline const std::string NotFoundMessage =
        "KXR Virtual Com not found!\r\n"
        "If the keyboard is configured as a HID Joystick\r\n"
        "calibrate and test it in Control Panel/Game devices/KXR/Properties";

    DeviceSearch(kxr::TAfComPort& comPort, DeviceExchange& exchange, SearchScreen& screen)
        : comPort_(comPort), exchange_(exchange), screen_(screen) {}

    // The number of the port on which the keyboard answered, or -1 when none did (after the
    // not-found message has been taken note of). Errors of the port list itself pass out.
    int CercaKxr();
    // The same search over COM `number` alone, for a user who knows where the keyboard is: the
    // same probe, status texts and not-found message. The port list is not read.
    int CercaKxrSu(int number);

    // The ports that could not be opened since the last search began, each with why, in words
    // a user can act on ("COM3: in use by another program").
    const std::vector<std::string>& Unopened() const { return unopened_; }
    // What the user is told when no port answered: the not-found message, and after a blank
    // line the ports that could not be opened, if any.
    std::string NotFoundText() const;
    // One port that could not be opened, and why.
    static std::string UnopenedLine(int number, const kxr::EAfComPortCoreError& error);

    // Tries COM `number`: shows "Testing COMn...", closes the port the previous probe left
    // open, opens this one and asks [Status?]; true when [Ready...] came within the wait, and
    // the port stays open. A port that cannot be opened is noted in Unopened().
    bool Probe(int number);

    // The COM numbers the search tries, in its order: the port list sorted, each name's number
    // by PortNumber, names that give none or a number out of range passed over. Errors of the
    // port list pass out.
    static std::vector<int> PortsToTry();
    // The number that characters 4 to 6 of a port name give by the integer rule, or none when
    // the rule refuses them (a name such as CNCA0, or COM alone).
    static std::optional<int> PortNumber(const std::string& name);

private:
    int Found(int number);
    int NotFound();

    kxr::TAfComPort& comPort_;
    DeviceExchange& exchange_;
    SearchScreen& screen_;
    std::vector<std::string> unopened_;
};
