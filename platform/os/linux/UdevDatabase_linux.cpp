/*
 * Looks up a device property in two steps: Property turns a device node into the major:minor
 * numbers that name its udev record, and PropertyInRecord finds the property in that record's text
 * without touching files.
 */
#include "UdevDatabase_linux.h"

#include "Paths_linux.h"

#include <fstream>
#include <sstream>

namespace kxr {

std::optional<std::string> UdevDatabase::PropertyInRecord(std::string_view record,
                                                          std::string_view name) {
    std::size_t at = 0;
    while (at < record.size()) {
        std::size_t end = record.find('\n', at);
        if (end == std::string_view::npos)
            end = record.size();
        const std::string_view line = record.substr(at, end - at);
        // For the name "ID" and the line "E:ID=1", the '=' is at 4 and the value starts at 5.
        // Requiring the '=' there keeps a longer name that begins alike from matching; "E:ID="
        // gives an empty string, not none.
        if (line.size() > name.size() + 2 && line.substr(0, 2) == "E:" &&
            line.substr(2, name.size()) == name && line[name.size() + 2] == '=')
            return std::string(line.substr(name.size() + 3));
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> UdevDatabase::Property(const std::string& node, std::string_view name) {
    // Character devices are recorded by their numbers: c<major>:<minor>, as sysfs gives them.
    const std::string tty = node.substr(node.find_last_of('/') + 1);
    std::ifstream numbers(os::SystemPath("/sys/class/tty/" + tty + "/dev"));
    std::string number;
    if (tty.empty() || !std::getline(numbers, number) || number.empty())
        return std::nullopt;
    std::ifstream data(os::SystemPath("/run/udev/data/c" + number));
    if (!data)
        return std::nullopt;
    std::stringstream record;
    record << data.rdbuf();
    return PropertyInRecord(record.str(), name);
}

} // namespace kxr
