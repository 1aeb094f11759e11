/*
 * Finds USB serial devices that have used up many COM numbers. ComNumberEntries walks the registry
 * and returns plain pairs of instance and port name; ComNumberFindings groups those by vendor and
 * product, counts the distinct numbers and judges them. The judging touches no registry, so it
 * works on entries from any source.
 */
#include "ComNumbers_win.h"

#include "HardwareId_win.h"

#include <kxr/Exceptions.h>
#include <kxr/Registry.h>
#include <kxr/StringList.h>
#include <kxr/SysUtils.h>

#include <map>
#include <set>

namespace kxr {

namespace {

const std::string EnumKey = "\\SYSTEM\\CurrentControlSet\\Enum\\";
const std::string Topic = "COM numbers";

// The number of "COM7", or 0 for a name that is none.
int ComNumberOf(const std::string& name) {
    // "COM7" gives 7. "COM" alone is too short, a mixed-case "Com7" fails the prefix test, and
    // "COMx" makes StrToInt throw; all three give 0, which the caller drops.
    if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "com") != 0))
        return 0;
    try {
        return StrToInt(name.substr(3));
    } catch (const EConvertError&) {
        return 0;
    }
}

} // namespace

std::vector<SystemFinding> ComNumberFindings(const std::vector<ComNumberEntry>& entries) {
    // vendor:product -> its COM numbers, and the key that names it.
    std::map<std::string, std::set<int>> numbers;
    std::map<std::string, std::pair<std::string, std::string>> ids;
    for (const ComNumberEntry& entry : entries) {
        const std::size_t slash = entry.instance.find('\\');
        const HardwareId id = HardwareId::Parse(entry.instance);
        const int number = ComNumberOf(entry.portName);
        if (slash == std::string::npos || id.vendorId.empty() || number <= 0)
            continue;
        const std::string key = id.vendorId + ":" + id.productId;
        // A set counts a number shared by several instances once and keeps them sorted, so its
        // ends are the lowest and the highest: COM3, COM3 and COM7 count as two.
        numbers[key].insert(number);
        ids[key] = {id.vendorId, id.productId};
    }
    std::vector<SystemFinding> findings;
    for (const auto& [key, taken] : numbers) {
        // Four numbers still pass; the fifth brings the finding.
        if (static_cast<int>(taken.size()) <= ManyComNumbers)
            continue;
        // The two ids are kept apart from the key because the registry value name in the fix joins
        // them without the colon.
        const auto& [vendor, product] = ids[key];
        findings.push_back(
            {Topic, false,
             key + " has been given " + std::to_string(taken.size()) + " COM numbers (COM" +
                 std::to_string(*taken.begin()) + " to COM" + std::to_string(*taken.rbegin()) +
                 "): Windows gives each unit with a serial number of its own a number of its own, "
                 "and the search tries no number past 256",
             "as administrator, have Windows give every " + key +
                 " the number of the USB socket it is plugged into, whatever its serial number: "
                 "reg add HKLM\\SYSTEM\\CurrentControlSet\\Control\\usbflags /v IgnoreHWSerNum" +
                 vendor + product +
                 " /t REG_BINARY /d 01 /f, then plug it in again; and free the old numbers: Device "
                 "Manager, View, Show hidden devices, Ports (COM & LPT): uninstall the greyed-out "
                 "ones"});
    }
    // Keeps the result from being empty, even when there are no entries.
    if (findings.empty())
        findings.push_back({Topic, true,
                            "no USB device has been given more than " +
                                std::to_string(ManyComNumbers) + " COM numbers",
                            {}});
    return findings;
}

std::vector<ComNumberEntry> ComNumberEntries() {
    std::vector<ComNumberEntry> entries;
    TRegistry registry;
    registry.RootKey(RegRoot::LocalMachine);
    for (const std::string bus : {"USB", "FTDIBUS"}) {
        // One registry object serves the whole walk and each open gives the full path, so the
        // names of a level are copied into a list before a deeper key is opened. A bus key that
        // cannot be opened is skipped.
        if (!registry.OpenKeyReadOnly(EnumKey + bus))
            continue;
        TStringList devices;
        registry.GetKeyNames(devices);
        for (int d = 0; d < devices.Count(); ++d) {
            const std::string device = EnumKey + bus + "\\" + devices[d];
            if (!registry.OpenKeyReadOnly(device))
                continue;
            TStringList instances;
            registry.GetKeyNames(instances);
            for (int i = 0; i < instances.Count(); ++i) {
                if (!registry.OpenKeyReadOnly(device + "\\" + instances[i] +
                                              "\\Device Parameters") ||
                    registry.GetDataType("PortName") != rdString)
                    continue;
                // A value that cannot be read is no number; the walk goes on.
                try {
                    entries.push_back({bus + "\\" + devices[d] + "\\" + instances[i],
                                       registry.ReadString("PortName")});
                } catch (const ERegistryException&) {
                }
            }
        }
    }
    return entries;
}

} // namespace kxr
