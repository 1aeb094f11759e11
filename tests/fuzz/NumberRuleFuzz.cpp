// The number rule and the port-name-to-number rules on arbitrary names, each against a simple
// reference written here:
//   - StrToInt (platform/core/SysUtils.cpp): the value, or the refusal with its message;
//   - DeviceSearch::PortNumber: characters 4 to 6 of a port name by the number rule;
//   - PortMap::LinkNumber: the number of a links-folder entry comN (Linux);
//   - the search's list of ports to try, from the names put in the registry's device map:
//     only COM numbers (FirstComNumber to LastComNumber), each the number its name gives, in
//     the order of the sorted port list.
#include "CommPortList.h"
#include "DeviceSearch.h"
#include "FuzzTarget.h"
#include "PortMap_linux.h"
#include "Property.h"

#include <kxr/ComDevicePath.h>
#include <kxr/Exceptions.h>
#include <kxr/MemoryRegistry.h>
#include <kxr/Registry.h>
#include <kxr/StringList.h>
#include <kxr/SysUtils.h>
#include <kxr/WinVersion.h>

#include <charconv>
#include <climits>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>

using namespace kxr;

namespace {

// The number rule as its header tells it: leading blanks, then a sign with decimal digits, a
// hexadecimal prefix with hex digits, or decimal digits, to the end; 32 bits.
std::optional<int> ReferenceStrToInt(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    bool negative = false;
    int base = 10;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // from_chars takes no sign and no prefix for an unsigned type: only digits of the base.
    unsigned long long magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    const long long value =
        negative ? -static_cast<long long>(std::min<unsigned long long>(magnitude, 1ULL << 40))
                 : static_cast<long long>(std::min<unsigned long long>(magnitude, 1ULL << 40));
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> ReferencePortNumber(const std::string& name) {
    return ReferenceStrToInt(name.size() > 3 ? std::string_view(name).substr(3, 3) : "");
}

std::optional<int> ReferenceLinkNumber(std::string_view name) {
    if (name.size() < 4 || name.size() > 6)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        if (name[i] != "com"[i] && name[i] != "COM"[i])
            return std::nullopt;
    }
    const std::string_view digits = name.substr(3);
    if (digits.front() == '0')
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-' ||
        number < FirstComNumber || number > LastComNumber)
        return std::nullopt;
    return number;
}

void CheckName(const std::string& name) {
    const auto shown = [&] { return "'" + Printable(name) + "'"; };
    std::optional<int> value;
    try {
        value = StrToInt(name);
    } catch (const EConvertError& e) {
        Require(e.Message() == "'" + name + "' is not a valid integer value", [&] {
            return "the refusal names the text: " + shown() + " gave " + Printable(e.Message());
        });
    }
    Require(value == ReferenceStrToInt(name), [&] {
        return "StrToInt follows the number rule for " + shown() + ": got " +
               (value ? std::to_string(*value) : "a refusal");
    });
    Require(DeviceSearch::PortNumber(name) == ReferencePortNumber(name),
            [&] { return "PortNumber reads characters 4 to 6 of " + shown(); });
    Require(PortMap::LinkNumber(name) == ReferenceLinkNumber(name), [&] {
        return "LinkNumber takes comN with N a COM number, no leading zero: " + shown();
    });
}

// The registry and the version answer are process-wide: set for one input, then put back.
class RegistryWithNames {
public:
    explicit RegistryWithNames(const std::vector<std::string>& names) {
        const std::string key = "\\hardware\\devicemap\\serialcomm";
        registry_->AddKey(key);
        for (std::size_t i = 0; i < names.size(); ++i) {
            registry_->SetValue(key, "\\Device\\Serial" + std::to_string(i), RegType::Sz,
                                names[i] + std::string(1, '\0'));
        }
        SetDefaultRegistryBackend(registry_);
        winapi::OSVERSIONINFOA version;
        version.dwPlatformId = 2;
        version.dwMajorVersion = 10;
        winapi::SetVersionAnswer(winapi::VersionAnswer{version});
    }
    ~RegistryWithNames() {
        SetDefaultRegistryBackend(nullptr);
        winapi::SetVersionAnswer(std::nullopt);
    }
    RegistryWithNames(const RegistryWithNames&) = delete;
    RegistryWithNames& operator=(const RegistryWithNames&) = delete;

private:
    std::shared_ptr<MemoryRegistry> registry_ = std::make_shared<MemoryRegistry>();
};

void CheckPortsToTry(const std::vector<std::string>& names) {
    RegistryWithNames registry(names);
    TStringList listed;
    GetCommPortList(listed);
    listed.Sort();
    std::vector<int> expected;
    for (int i = 0; i < listed.Count(); ++i) {
        // The registry keeps each name up to its first zero byte.
        bool given = false;
        for (const std::string& name : names)
            given = given || name.substr(0, name.find('\0')) == listed[i];
        Require(given, [&] {
            return "the port list holds only names put in the registry: '" + Printable(listed[i]) +
                   "'";
        });
        const std::optional<int> number = ReferencePortNumber(listed[i]);
        if (number && *number >= FirstComNumber && *number <= LastComNumber)
            expected.push_back(*number);
    }
    const std::vector<int> tried = DeviceSearch::PortsToTry();
    for (const int number : tried) {
        Require(number >= FirstComNumber && number <= LastComNumber,
                [&] { return "the search tries only COM numbers, not " + std::to_string(number); });
    }
    Require(tried == expected,
            "the search tries each listed name's number, in the sorted list's order");
}

void Run(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::string> names;
    while (input.remaining_bytes() > 0 && names.size() < 16)
        names.push_back(input.ConsumeRandomLengthString());
    for (const std::string& name : names)
        CheckName(name);
    CheckPortsToTry(names);
}

const FuzzTarget kTarget{"number-rule", Run};

} // namespace
