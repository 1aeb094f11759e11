#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kxr {

// The udev rules that brltty, the braille display service, installs. They name the USB
// devices it takes for braille displays, among them common USB serial bridge chips; when one of
// those is plugged in, brltty claims it and its serial port goes away.
class BrlttyRules {
public:
    // The rule files in force (read through SystemPath): every *brltty*.rules in udev's rule
    // folders, a name in /etc hiding the same name in /run, and that one the packaged ones; a
    // file that is empty or leads to /dev/null masks its name.
    static std::vector<std::string> Files();
    // The USB devices ("1a86:7523") that those files name.
    static std::set<std::string> ClaimedIds();

    // The USB devices that rule text names, by ENV{PRODUCT}=="1a86/7523/*" or by
    // ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523" on one rule; rules that are comments
    // do not count.
    static std::set<std::string> IdsInRules(std::string_view text);
};

} // namespace kxr
