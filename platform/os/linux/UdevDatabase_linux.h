#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kxr {

// udev's database of the devices it has set up (/run/udev/data, read through SystemPath): the
// properties its rules gave each device.
class UdevDatabase {
public:
    // Property `name` of serial device `node` (/dev/ttyACM0); none when udev recorded none (or
    // keeps no database here).
    static std::optional<std::string> Property(const std::string& node, std::string_view name);

    // Property `name` in one device's record, whose lines are "E:NAME=value".
    static std::optional<std::string> PropertyInRecord(std::string_view record,
                                                       std::string_view name);
};

} // namespace kxr
