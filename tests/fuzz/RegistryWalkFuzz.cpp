// The registry walk of the port list (GetCommPortList, ports/CommPortList.cpp, over TRegistry)
// on an in-memory registry built from the input: keys under the device map, the enumeration
// tree and the driver class keys, or anywhere; values of any type, size and name, names with
// odd bytes; reads and key descriptions that fail; and, in some inputs, a value or key that
// changes between the walk's type test and its read.
//   - Nothing but ERegistryException leaves the walk, and only with the messages of its three
//     faults: a string value that is not a string when read ("Invalid data type"), a port
//     subclass of the wrong type or size ("Invalid data type"), a read that fails ("Failed to
//     get data"), each naming a value the walk reads. No key stays open.
//   - The names already in the list stay, in place; no name is added twice (case ignored).
//   - On a registry that holds still, the list and the error are exactly what a walk written
//     here over the registry's own calls finds: the REG_SZ values of the device map key (NT 4
//     and later), or the port names of the tree's devices of class "ports" whose driver class
//     key has PortSubClass 1 (Windows 98 and Me).
#include "CommPortList.h"
#include "FuzzTarget.h"
#include "Property.h"

#include <kxr/Exceptions.h>
#include <kxr/MemoryRegistry.h>
#include <kxr/Registry.h>
#include <kxr/StringList.h>
#include <kxr/WinVersion.h>

#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <set>

using namespace kxr;

namespace {

struct Version {
    std::optional<winapi::OSVERSIONINFOA> record; // none: the query fails
};

winapi::OSVERSIONINFOA Record(std::uint32_t platform, std::uint32_t major, std::uint32_t minor) {
    winapi::OSVERSIONINFOA v;
    v.dwPlatformId = platform;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    return v;
}

const Version kVersions[] = {
    {Record(2, 10, 0)}, {Record(1, 4, 10)}, {Record(1, 4, 90)},
    {Record(2, 4, 0)},  {Record(1, 4, 0)},  {Record(2, 5, 1)},
    {Record(2, 3, 51)}, {Record(0, 10, 0)}, {std::nullopt},
};

const std::string kMapPath = "\\hardware\\devicemap\\serialcomm";
const std::string kClassPath = "\\System\\CurrentControlSet\\Services\\Class";

std::string KeyPath(FuzzedDataProvider& input) {
    static const std::string bases[] = {kMapPath, kEnumRoot, kClassPath, ""};
    const std::string& base = bases[input.ConsumeIntegralInRange<std::size_t>(0, 3)];
    const std::string rest = input.ConsumeRandomLengthString(48);
    return rest.empty() ? base : base + "\\" + rest;
}

std::string ValueName(FuzzedDataProvider& input) {
    static const std::string names[] = {"Class", "Driver", "PortName", "PortSubClass", ""};
    const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, 5);
    return pick < 5 ? names[pick] : input.ConsumeRandomLengthString(24);
}

// ---- The walk as the rules tell it, over the registry's own calls ----

std::string CutAtZero(const std::string& data) {
    return data.substr(0, data.find('\0'));
}

class ReferenceWalk {
public:
    ReferenceWalk(RegistryBackend& backend, TStringList& list) : list_(list) {
        root_ = backend.OpenRoot(RegRoot::LocalMachine);
    }

    void DeviceMap() {
        auto key = Open(kMapPath);
        if (!key)
            return;
        for (const std::string& name : ValueNames(*key)) {
            if (TypeOf(*key, name) == RegType::Sz)
                Add(StringOf(*key, name));
        }
    }

    void Tree(const std::string& path) {
        auto key = Open(path);
        if (!key)
            return;
        if (std::string portName; IsPort(*key, portName))
            Add(portName);
        RegKeyInfo info;
        if (!key->QueryInfo(info))
            return;
        std::vector<std::string> subKeys;
        std::string name;
        for (std::uint32_t i = 0; i < info.subKeys && key->EnumKeyName(i, name); ++i)
            subKeys.push_back(name);
        for (const std::string& sub : subKeys)
            Tree(path + "\\" + sub);
    }

private:
    std::unique_ptr<RegistryKey> Open(const std::string& path) {
        return root_ ? root_->OpenSubKey(path.substr(path.starts_with('\\') ? 1 : 0)) : nullptr;
    }

    static std::vector<std::string> ValueNames(RegistryKey& key) {
        std::vector<std::string> names;
        RegKeyInfo info;
        std::string name;
        if (key.QueryInfo(info)) {
            for (std::uint32_t i = 0; i < info.values && key.EnumValueName(i, name); ++i)
                names.push_back(name);
        }
        return names;
    }

    // The type of a value, RegType::None (with `found` false) when it is missing.
    static std::uint32_t TypeOf(RegistryKey& key, const std::string& name, bool* found = nullptr,
                                std::uint32_t* size = nullptr) {
        std::uint32_t type = RegType::None;
        std::uint32_t length = 0;
        const bool ok = key.QueryValue(name, type, length, nullptr) == RegStatus::Ok;
        if (found)
            *found = ok;
        if (size)
            *size = length;
        return ok ? type : std::uint32_t(-1);
    }

    // A REG_SZ value's text: up to its first zero byte; an empty value is not read.
    static std::string StringOf(RegistryKey& key, const std::string& name) {
        std::uint32_t size = 0;
        TypeOf(key, name, nullptr, &size);
        if (size == 0)
            return {};
        std::string data(size, '\0');
        std::uint32_t type = RegType::None;
        if (key.QueryValue(name, type, size, data.data()) != RegStatus::Ok)
            throw ERegistryException("Failed to get data for '" + name + "'");
        return CutAtZero(data.substr(0, size));
    }

    bool IsPort(RegistryKey& key, std::string& portName) {
        // The value names are compared as the port list compares names.
        TStringList names;
        for (const std::string& name : ValueNames(key))
            names.Add(name);
        if (names.IndexOf("class") == -1 || TypeOf(key, "class") != RegType::Sz)
            return false;
        std::string className = StringOf(key, "class");
        for (char& c : className)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (className != "ports" || TypeOf(key, "driver") != RegType::Sz ||
            TypeOf(key, "portname") != RegType::Sz)
            return false;
        const std::string driver = StringOf(key, "driver");
        portName = StringOf(key, "portname");
        auto classKey = Open(kClassRoot + driver);
        if (!classKey)
            return false;
        bool found = false;
        std::uint32_t size = 0;
        const std::uint32_t type = TypeOf(*classKey, "PortSubClass", &found, &size);
        if (!found)
            return false;
        if (type == RegType::Sz || type == RegType::ExpandSz || type == RegType::Dword || size > 1)
            throw ERegistryException("Invalid data type for 'PortSubClass'");
        char subClass = 0;
        std::uint32_t capacity = 1;
        std::uint32_t readType = RegType::None;
        if (classKey->QueryValue("PortSubClass", readType, capacity, &subClass) != RegStatus::Ok)
            throw ERegistryException("Failed to get data for 'PortSubClass'");
        return capacity == 1 && subClass == 1;
    }

    void Add(const std::string& name) {
        if (list_.IndexOf(name) == -1)
            list_.Add(name);
    }

    TStringList& list_;
    std::unique_ptr<RegistryKey> root_;
};

// ---- The input ----

struct Outcome {
    std::vector<std::string> entries;
    std::optional<std::string> error;
};

template <typename Walk> Outcome Collect(const std::vector<std::string>& before, Walk walk) {
    TStringList list;
    for (const std::string& name : before)
        list.Add(name);
    Outcome outcome;
    try {
        walk(list);
    } catch (const ERegistryException& e) {
        outcome.error = e.Message();
    } catch (const std::exception& e) {
        Require(false, [&] {
            return std::string("only registry errors leave the walk, not ") + e.what();
        });
    }
    for (int i = 0; i < list.Count(); ++i)
        outcome.entries.push_back(list[i]);
    return outcome;
}

bool IsWalkError(const std::string& message, const std::set<std::string>& names) {
    for (const char* fault : {"Invalid data type for '", "Failed to get data for '"}) {
        const std::string prefix = fault;
        if (message.starts_with(prefix) && message.ends_with('\'') &&
            names.count(message.substr(prefix.size(), message.size() - prefix.size() - 1)))
            return true;
    }
    return false;
}

// The process-wide registry and version answer, set for one input and then put back.
class WalkSetting {
public:
    WalkSetting(std::shared_ptr<MemoryRegistry> registry, const Version& version) {
        SetDefaultRegistryBackend(std::move(registry));
        winapi::SetVersionAnswer(winapi::VersionAnswer{version.record});
    }
    ~WalkSetting() {
        SetDefaultRegistryBackend(nullptr);
        winapi::SetVersionAnswer(std::nullopt);
    }
    WalkSetting(const WalkSetting&) = delete;
    WalkSetting& operator=(const WalkSetting&) = delete;
};

void Run(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Version& version =
        kVersions[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kVersions) - 1)];
    std::vector<std::string> before;
    if (input.ConsumeBool())
        before.push_back(input.ConsumeRandomLengthString(16));

    // A change during the walk: at the data read number `changeAt`, the value read is removed,
    // or given another type and data, or its key is removed.
    const bool changes = input.ConsumeIntegralInRange<int>(0, 3) == 0;
    const int changeAt = input.ConsumeIntegralInRange<int>(0, 15);
    const int changeKind = input.ConsumeIntegralInRange<int>(0, 2);
    const std::uint32_t changeType = input.ConsumeIntegralInRange<std::uint32_t>(0, 8);
    const std::string changeData = input.ConsumeRandomLengthString(16);

    auto registry = std::make_shared<MemoryRegistry>();
    // Every name a value has had, and every text it has held, for the checks below.
    std::set<std::string> valueNames = {"class", "driver", "portname", "PortSubClass"};
    std::set<std::string> texts;
    while (input.remaining_bytes() > 0) {
        const int operation = input.ConsumeIntegralInRange<int>(0, 5);
        const std::string key = KeyPath(input);
        if (operation == 0) {
            registry->AddKey(key);
        } else if (operation == 4) {
            registry->FailDataReads(key, ValueName(input));
        } else if (operation == 5) {
            registry->FailKeyInfo(key);
        } else {
            const std::string name = ValueName(input);
            const std::uint32_t type = input.ConsumeIntegralInRange<std::uint32_t>(0, 8);
            const std::string value = input.ConsumeRandomLengthString(64);
            registry->SetValue(key, name, type, value);
            valueNames.insert(name);
            texts.insert(CutAtZero(value));
        }
    }
    texts.insert(CutAtZero(changeData));
    texts.insert("");

    WalkSetting setting(registry, version);
    if (changes) {
        registry->SetQueryHook([&, reads = 0](const std::string& keyPath, const std::string& name,
                                              bool readsData) mutable {
            if (!readsData || reads++ != changeAt)
                return;
            if (changeKind == 0)
                registry->RemoveValue(keyPath, name);
            else if (changeKind == 1)
                registry->SetValue(keyPath, name, changeType, changeData);
            else
                registry->RemoveKey(keyPath);
        });
    }
    const Outcome walked = Collect(before, [](TStringList& list) { GetCommPortList(list); });
    registry->SetQueryHook(nullptr);

    Require(registry->OpenKeys() == 0, "the walk leaves no key open");
    if (walked.error) {
        Require(IsWalkError(*walked.error, valueNames),
                [&] { return "only the walk's own faults leave it: " + Printable(*walked.error); });
    }
    Require(walked.entries.size() >= before.size() &&
                std::equal(before.begin(), before.end(), walked.entries.begin()),
            "the names already in the list stay in place");
    TStringList seen;
    for (std::size_t i = 0; i < walked.entries.size(); ++i) {
        const std::string& entry = walked.entries[i];
        Require(seen.IndexOf(entry) == -1,
                [&] { return "no name is listed twice: " + Printable(entry); });
        seen.Add(entry);
        if (i >= before.size()) {
            Require(texts.count(entry) != 0,
                    [&] { return "a listed name is the text of a value: " + Printable(entry); });
        }
    }
    if (changes)
        return;

    const Outcome expected = Collect(before, [&](TStringList& list) {
        const auto& v = version.record;
        if (!v || static_cast<std::int32_t>(v->dwPlatformId) <= 0 || v->dwMajorVersion < 4)
            return;
        ReferenceWalk walk(*registry, list);
        if (v->dwMajorVersion > 4 || v->dwMinorVersion == 0)
            walk.DeviceMap();
        else
            walk.Tree(kEnumRoot);
    });
    Require(walked.error == expected.error, [&] {
        return "the walk stops where the rules stop it: got " +
               Printable(walked.error.value_or("no error")) + ", expected " +
               Printable(expected.error.value_or("no error"));
    });
    Require(walked.entries == expected.entries, "the walk lists what the rules allow");
}

const FuzzTarget kTarget{"registry-walk", Run};

} // namespace
