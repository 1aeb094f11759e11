/*
 * Finds the USB ids that brltty's udev rules in force on this machine claim. ClaimedIds reads the
 * files that Files picks and hands each one's text to IdsInRules, which joins continued lines into
 * whole rules; AddIds then takes the ids out of each rule. Ids come out as vendor:product, four
 * lower-case hex digits each, so that the same device compares equal however a rule wrote it.
 * Nothing is kept between calls: each one reads the folders again.
 */
#include "BrlttyRules_linux.h"

#include "Paths_linux.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace kxr {

namespace {

// udev's rule folders, the first of them overriding the others file by file.
constexpr const char* kRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                        "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
                                        "/lib/udev/rules.d"};

// FourDigits relies on the limit of four, since 4 - size would wrap round for a longer text.
// Refusing empty text also turns away a value that the rule lacks, and refusing other characters
// turns away patterns such as "*".
bool IsHex(std::string_view text) {
    return !text.empty() && text.size() <= 4 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Four hex digits in lower case, as sysfs writes them ("403" -> "0403").
std::string FourDigits(std::string_view hex) {
    std::string digits(4 - hex.size(), '0');
    for (const char c : hex)
        digits += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return digits;
}

// The value after `key`=="..." in `rule`, if it has one.
std::string_view Value(std::string_view rule, std::string_view key) {
    // The operator and opening quote belong to the match, so a rule that says
    // ATTRS{idVendor}!="1a86" yields no value here.
    const std::string match = std::string(key) + "==\"";
    const std::size_t at = rule.find(match);
    if (at == std::string_view::npos)
        return {};
    const std::size_t begin = at + match.size();
    const std::size_t end = rule.find('"', begin);
    return end == std::string_view::npos ? std::string_view() : rule.substr(begin, end - begin);
}

void AddIds(std::string_view rule, std::set<std::string>& ids) {
    // PRODUCT is vendor/product/version in hex without leading zeros.
    const std::string_view product = Value(rule, "ENV{PRODUCT}");
    const std::size_t slash = product.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view vendor = product.substr(0, slash);
        std::string_view rest = product.substr(slash + 1);
        rest = rest.substr(0, rest.find('/'));
        if (IsHex(vendor) && IsHex(rest))
            ids.insert(FourDigits(vendor) + ":" + FourDigits(rest));
    }
    // Vendor and product must both stand in this one rule and under the same key word; an ATTRS
    // vendor is not paired with an ATTR product.
    for (const std::string_view attrs : {"ATTRS", "ATTR"}) {
        const std::string_view vendor = Value(rule, std::string(attrs) + "{idVendor}");
        const std::string_view id = Value(rule, std::string(attrs) + "{idProduct}");
        if (IsHex(vendor) && IsHex(id))
            ids.insert(FourDigits(vendor) + ":" + FourDigits(id));
    }
}

// A path that cannot be examined counts as masked too, so a dangling link drops out of the list.
bool Masked(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0;
}

} // namespace

std::set<std::string> BrlttyRules::IdsInRules(std::string_view text) {
    std::set<std::string> ids;
    std::string rule;
    std::size_t at = 0;
    // The bound is inclusive, yet the loop ends: when no newline is left, end becomes text.size()
    // and at moves one past it. That way a last line without a newline is still read.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // A rule may go on over lines that end in a backslash.
        if (!line.empty() && line.back() == '\\') {
            rule += line.substr(0, line.size() - 1);
            continue;
        }
        rule += line;
        const std::size_t first = rule.find_first_not_of(" \t");
        if (first != std::string::npos && rule[first] != '#')
            AddIds(rule, ids);
        rule.clear();
    }
    return ids;
}

std::vector<std::string> BrlttyRules::Files() {
    std::map<std::string, std::string> byName; // the first folder's file of each name
    for (const char* folder : kRuleFolders) {
        const std::string path = os::SystemPath(folder);
        DIR* dir = ::opendir(path.c_str());
        if (!dir)
            continue;
        while (dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            // emplace leaves an existing entry alone, so the order of kRuleFolders decides which
            // file stands for a name.
            if (name.find("brltty") != std::string_view::npos && name.size() > 6 &&
                name.substr(name.size() - 6) == ".rules")
                byName.emplace(name, path + "/" + std::string(name));
        }
        ::closedir(dir);
    }
    // Masking is judged only after every folder was read. An empty file in /etc must first take
    // its name in the map; dropped any earlier, it would let the packaged file of that name back
    // in.
    std::vector<std::string> files;
    for (const auto& [name, path] : byName) {
        // /dev/null is a character device, so a link to it counts as masking like an empty file.
        if (!Masked(path))
            files.push_back(path);
    }
    return files;
}

std::set<std::string> BrlttyRules::ClaimedIds() {
    std::set<std::string> ids;
    for (const std::string& file : Files()) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        ids.merge(IdsInRules(text.str()));
    }
    return ids;
}

} // namespace kxr
