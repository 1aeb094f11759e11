#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kxr {

// Which device node each COM number stands for on Linux.
//
// 1. Links: in the links folder (LinksFolder()), each entry named comN (any case, N a COM
//    number without leading zeros) that is a symbolic link reserves N; when it leads to a
//    character device, COMN is that device. A dangling link keeps its number but maps nothing.
//    A folder that is not ours, or that others may write, is not read.
// 2. Detected ports (QSerialPortInfo::availablePorts()) that no link leads to get the lowest
//    numbers still free, from 1 up, in the order ttyS*, ttyUSB*, ttyACM*, then the rest, each
//    family by its number. KXR_PORTMAP_LINKS_ONLY=1 in the environment (for tests) leaves
//    them out.
class PortMap {
public:
    // The folder of COM port links: $XDG_RUNTIME_DIR/kxr-com, or /tmp/kxr-com-<uid> where that
    // variable is unset or empty. The console reads it; the keyboard emulator writes its link
    // there.
    static std::string LinksFolder();

    // Whether a links folder is read: only one of ours that others cannot write.
    enum class FolderState { Missing, Usable, NotAFolder, NotOurs, OthersMayWrite };
    static FolderState LinksFolderState(const std::string& folder);
    // An entry of a links folder that reserves a COM number.
    struct Link {
        int number;
        std::string name;   // com3, COM3...
        std::string target; // where it leads, as written
        bool device;        // it leads to a character device
    };
    // The folder's links, by entry name (of two for one number, the first counts); none when
    // the folder is not usable.
    static std::vector<Link> Links(const std::string& folder);

    // The map as the system stands now.
    static PortMap Current();
    // The map that the port list was last read from (the Linux registry notes each one it
    // serves), or the current one when no list has been read: a number is opened as the list
    // that named it mapped it, even if devices came or went since.
    static PortMap Listed();
    static void NoteListed(const PortMap& map);
    // Test seam: as if no list had been read (a test's links folder comes or goes).
    static void ForgetListed();
    // The map from a given links folder and given detected device paths.
    static PortMap Build(const std::string& linksFolder, const std::vector<std::string>& detected);

    // The device node of COM`number`, if any.
    std::optional<std::string> DeviceFor(int number) const;
    // COM number -> device node, ascending.
    const std::map<int, std::string>& Devices() const { return devices_; }
    // True when a link or a detected port holds the number (a dangling link included).
    bool IsTaken(int number) const { return taken_.count(number) != 0; }
    // The lowest COM number that nothing holds; none when all are taken.
    std::optional<int> LowestFreeNumber() const;

    // Pure rules, exposed for tests.
    // N when `entryName` is comN (any case) with N a COM number and no leading zero.
    static std::optional<int> LinkNumber(std::string_view entryName);
    // Detected device paths in numbering order.
    static std::vector<std::string> OrderDetected(std::vector<std::string> devices);
    // Given the reserved numbers (with their device, when usable) and the detected devices in
    // order (already without those a link leads to), the full number -> device map.
    static std::map<int, std::string> AssignNumbers(const std::map<int, std::string>& linked,
                                                    const std::set<int>& reserved,
                                                    const std::vector<std::string>& detected);

    // Test seam: replaces QSerialPortInfo::availablePorts() as the source of detected ports;
    // an empty function restores it.
    using Detector = std::function<std::vector<std::string>()>;
    static void SetDetector(Detector detector);

private:
    std::map<int, std::string> devices_;
    std::set<int> taken_;
};

} // namespace kxr
