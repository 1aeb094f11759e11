#include "CommPortList.h"

using namespace kxr;

namespace {

void AddUnlisted(TStringList& list, const std::string& name) {
    if (list.IndexOf(name) == -1)
        list.Add(name);
}

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The device test of one enumeration key, which is the current key; it may leave the
// driver's class key current instead.
bool IsSerialPortDevice(TRegistry& registry, const TStringList& valueNames, std::string& portName) {
    if (valueNames.IndexOf("class") == -1 || registry.GetDataType("class") != rdString)
        return false;
    if (LowerAscii(registry.ReadString("class")) != "ports")
        return false;
    if (registry.GetDataType("driver") != rdString || registry.GetDataType("portname") != rdString)
        return false;
    const std::string driver = registry.ReadString("driver");
    portName = registry.ReadString("portname");
    if (!registry.OpenKeyReadOnly(kClassRoot + driver))
        return false;
    unsigned char subClass = 0;
    return registry.ReadBinaryData("PortSubClass", &subClass, 1) == 1 && subClass == 1;
}

} // namespace

std::int32_t GetPlatformId(winapi::OSVERSIONINFOA& info) {
    info.dwOSVersionInfoSize = 148;
    if (winapi::GetVersionExA(&info) == 0)
        return -1;
    return static_cast<std::int32_t>(info.dwPlatformId);
}

void GetCommPortList(TStringList& list) {
    winapi::OSVERSIONINFOA version;
    if (GetPlatformId(version) <= 0)
        return;
    if (version.dwMajorVersion < 4)
        return;

    TRegistry registry;
    registry.RootKey(RegRoot::LocalMachine);
    if (version.dwMajorVersion > 4 || version.dwMinorVersion == 0)
        ListPortsFromDeviceMap(registry, list);
    else
        // Windows 98 and Me. No system the console runs on today comes here; the walk is kept
        // because the program's description gives it for them, and its tests drive it over
        // registries of their own.
        ListPortsFromEnumTree(registry, list, kEnumRoot);
}

void ListPortsFromDeviceMap(TRegistry& registry, TStringList& list, const std::string& keyPath) {
    if (!registry.OpenKeyReadOnly(keyPath))
        return;
    TStringList names;
    registry.GetValueNames(names);
    for (int i = 0; i < names.Count(); ++i) {
        if (registry.GetDataType(names[i]) == rdString)
            AddUnlisted(list, registry.ReadString(names[i]));
    }
}

void ListPortsFromEnumTree(TRegistry& registry, TStringList& list, const std::string& keyPath) {
    if (!registry.OpenKeyReadOnly(keyPath))
        return;
    {
        TStringList valueNames;
        registry.GetValueNames(valueNames);
        std::string portName;
        if (IsSerialPortDevice(registry, valueNames, portName))
            AddUnlisted(list, portName);
    }

    // The device test may have left the class key current. A key that went away meanwhile ends
    // its branch, as one that could not be opened at all: its subkeys are not the class key's.
    if (!registry.OpenKeyReadOnly(keyPath))
        return;
    if (!registry.HasSubKeys())
        return;
    TStringList subKeys;
    registry.GetKeyNames(subKeys);
    for (int i = 0; i < subKeys.Count(); ++i)
        ListPortsFromEnumTree(registry, list, keyPath + "\\" + subKeys[i]);
}
