// The port list on the system's own registry, under Wine: what Wine maps as COM ports (from
// the machine's serial devices and its port map HKLM\Software\Wine\Ports) must come out.
#include "CommPortList.h"
#include "ListEntries.h"

#include <kxr/ComDevicePath.h>
#include <kxr/StringList.h>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

using namespace kxr;

namespace {

struct MapEntry {
    std::string device; // value name, e.g. \Device\Serial0
    std::string port;   // data, e.g. COM1
};

// The device map read with the plain registry calls, not through TRegistry.
std::vector<MapEntry> RawDeviceMap() {
    std::vector<MapEntry> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return entries;
    for (DWORD i = 0;; ++i) {
        char name[512];
        BYTE data[512];
        DWORD nameLength = sizeof name;
        DWORD dataLength = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            break;
        if (type == REG_SZ)
            entries.push_back({std::string(name, nameLength),
                               std::string(reinterpret_cast<char*>(data),
                                           strnlen(reinterpret_cast<char*>(data), dataLength))});
    }
    RegCloseKey(key);
    return entries;
}

// The COM devices of the DOS device namespace, upper-cased, sorted.
std::vector<std::string> DosComDevices() {
    std::vector<char> names(1 << 20);
    const DWORD length = QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
    std::vector<std::string> ports;
    for (DWORD i = 0; i < length && names[i];) {
        std::string name(&names[i]);
        i += static_cast<DWORD>(name.size()) + 1;
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.size() > 3 && upper.compare(0, 3, "COM") == 0 &&
            upper.find_first_not_of("0123456789", 3) == std::string::npos)
            ports.push_back(upper);
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

// Ports that the test run mapped to harmless device nodes (never a real serial line), given
// as "COM5 COM12"; empty when the run mapped none.
std::vector<std::string> ScratchPorts() {
    std::vector<std::string> ports;
    if (const char* env = std::getenv("KXR_WINE_SCRATCH_PORTS")) {
        std::istringstream in(env);
        for (std::string p; in >> p;)
            ports.push_back(p);
    }
    return ports;
}

TEST(CommPortListOnWine, ListsTheDeviceMapInItsOrder) {
    TStringList list;
    GetCommPortList(list);

    std::vector<std::string> expected;
    for (const MapEntry& e : RawDeviceMap()) {
        if (std::none_of(expected.begin(), expected.end(), [&](const std::string& s) {
                return lstrcmpiA(s.c_str(), e.port.c_str()) == 0;
            }))
            expected.push_back(e.port);
    }
    EXPECT_EQ(Entries(list), expected);
    if (!ScratchPorts().empty()) {
        EXPECT_FALSE(expected.empty());
    }
}

TEST(CommPortListOnWine, ListsWhatWineMapsAsComPorts) {
    TStringList list;
    GetCommPortList(list);
    std::vector<std::string> listed = Entries(list);
    for (std::string& s : listed)
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return std::toupper(c); });
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, DosComDevices());

    for (const std::string& port : ScratchPorts())
        EXPECT_NE(list.IndexOf(port), -1) << port << " was mapped but is not listed";
}

TEST(CommPortListOnWine, EachNameIsTheDosNameOfItsDevice) {
    for (const MapEntry& e : RawDeviceMap()) {
        char target[512] = {};
        ASSERT_NE(QueryDosDeviceA(e.port.c_str(), target, sizeof target), 0u) << e.port;
        EXPECT_STREQ(target, e.device.c_str()) << e.port;
    }
}

// Above COM9 a port exists only in the device namespace: the plain name is taken for a file.
TEST(CommPortListOnWine, PortsAboveNineOpenOnlyByTheDeviceName) {
    int checked = 0;
    for (const std::string& port : ScratchPorts()) {
        const int number = std::atoi(port.c_str() + 3);
        const auto device = ComDevicePath(number);
        ASSERT_TRUE(device.has_value());
        HANDLE h = CreateFileA(device->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << *device << " error " << GetLastError();
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        if (number > 9) {
            h = CreateFileA(port.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << port << " opened as a plain name";
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
            ++checked;
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "no scratch port above COM9 mapped (KXR_WINE_SCRATCH_PORTS)";
}

} // namespace
