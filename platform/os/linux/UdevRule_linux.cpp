#include "UdevRule_linux.h"

#include <utility>

namespace kxr {

UdevRule::UdevRule(std::string vendorId, std::string productId)
    : vendorId_(std::move(vendorId)), productId_(std::move(productId)) {}

std::string UdevRule::Text() const {
    return "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + vendorId_ + "\", ATTRS{idProduct}==\"" +
           productId_ + "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", TAG+=\"uaccess\"";
}

std::string UdevRule::FileName() const {
    // uaccess is acted on in 73-seat-late.rules, ModemManager's own rules come at 77 and later.
    return "/etc/udev/rules.d/70-kxr-keyboard-" + vendorId_ + "-" + productId_ + ".rules";
}

std::vector<std::string> UdevRule::InstallCommands() const {
    // The rule holds double quotes and no single one: single quotes pass it to the shell whole.
    return {
        "echo '" + Text() + "' | sudo tee " + FileName(),
        "sudo udevadm control --reload-rules",
        "sudo udevadm trigger --action=add --subsystem-match=tty",
    };
}

} // namespace kxr
