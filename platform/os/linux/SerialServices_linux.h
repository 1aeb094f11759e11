#pragma once

#include <string>

namespace kxr::services {

// System services that take serial ports that are not theirs, by the name their process has.

// ModemManager opens every new port that might be a modem, sends it AT commands and holds it
// for about ten seconds; udev's ID_MM_DEVICE_IGNORE property keeps it away from a device.
inline const std::string ModemManager = "ModemManager";
inline const std::string ModemManagerIgnore = "ID_MM_DEVICE_IGNORE";
// What to do when it holds, or may take, the keyboard's port.
inline const std::string ModemManagerFix =
    "ModemManager tries each new port as a modem for about ten seconds: search again then; to "
    "keep it away for good, install the udev rule that kxr-check --doctor prints";

// brltty, the braille display service, claims the USB serial bridge chips its udev rules name,
// taking them for braille displays.
inline const std::string Brltty = "brltty";
inline const std::string BrlttyFix =
    "brltty takes the device for a braille display: without a braille display, sudo apt remove "
    "brltty, then plug the device in again";

} // namespace kxr::services
