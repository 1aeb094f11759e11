#pragma once

#include <string>
#include <vector>

namespace kxr {

// The udev rule that readies a USB serial keyboard for the console: ModemManager leaves it
// alone (it would send AT commands to a new port and hold it for seconds) and the user at the
// machine's seat may open it, in any group (systemd-logind gives that user an access list).
class UdevRule {
public:
    // `vendorId` and `productId`: four hex digits each, as sysfs gives them.
    UdevRule(std::string vendorId, std::string productId);

    // The rule, one line.
    std::string Text() const;
    // Where it goes: a name that sorts before the rules that act on the tags and properties.
    std::string FileName() const;
    // The commands that install it and apply it to the device plugged in now.
    std::vector<std::string> InstallCommands() const;

private:
    std::string vendorId_;
    std::string productId_;
};

} // namespace kxr
