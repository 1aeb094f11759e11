#pragma once

#include <kxr/Registry.h>
#include <kxr/StringList.h>
#include <kxr/WinVersion.h>

#include <cstdint>
#include <string>

// The serial ports that the registry records. The device map key is read on Windows NT 4.0
// and every later version (and on Linux, whose stand-in registry serves only that key); the
// device enumeration tree on Windows 95/98/Me. Only reads.

// Appends to `list` the port names found (as stored, e.g. COM1), skipping any name already in
// it (case ignored). Raises what the registry raises; the names added before stay.
void GetCommPortList(kxr::TStringList& list);

// Asks the OS version into `info`; -1 when that fails, else its platform id.
std::int32_t GetPlatformId(kxr::winapi::OSVERSIONINFOA& info);

inline const std::string kSerialCommKey = "\\hardware\\devicemap\\serialcomm";
inline const std::string kEnumRoot = "\\enum";
inline const std::string kClassRoot = "\\System\\CurrentControlSet\\Services\\Class\\";

// The device map source: the REG_SZ values of `keyPath` are port names.
void ListPortsFromDeviceMap(kxr::TRegistry& registry, kxr::TStringList& list,
                            const std::string& keyPath = kSerialCommKey);
// The tree source: depth first from `keyPath` (which begins with "\"), listing the port name
// of each device of class "ports" whose driver class key has PortSubClass = 1.
void ListPortsFromEnumTree(kxr::TRegistry& registry, kxr::TStringList& list,
                           const std::string& keyPath);
