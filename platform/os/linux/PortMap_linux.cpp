/*
 * Builds the map from COM numbers to device nodes out of two sources, the links folder and the
 * detected ports. Current gathers the detected paths and hands them to Build, which takes the
 * links first, drops detected devices that a link already leads to, then sorts and numbers the
 * rest. The finished map is a snapshot and does not follow later changes. Two function-local
 * statics are shared by the whole process: the detector set for tests and the map last noted as
 * listed, which Listed prefers over a fresh one.
 */
#include "PortMap_linux.h"

#include "Paths_linux.h"

#include <kxr/ComDevicePath.h>

#include <QSerialPortInfo>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace kxr {

namespace {

using os::AllDigits;
using os::Canonical;

// An empty function, the initial state, means that Current asks SystemPorts instead.
PortMap::Detector& TestDetector() {
    static PortMap::Detector detector;
    return detector;
}

std::vector<std::string> SystemPorts() {
    std::vector<std::string> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices.push_back(info.systemLocation().toStdString());
    return devices;
}

bool LinksOnly() {
    const char* value = std::getenv("KXR_PORTMAP_LINKS_ONLY");
    return value && std::string_view(value) == "1";
}

// Where a device sorts among the detected ones: family, then the stem (only the rest has
// several), then the trailing number compared as a number, then the whole path.
struct SortKey {
    int family;
    std::string stem;
    std::string number; // without leading zeros
    bool hasNumber;
    std::string path;

    // False sorts before true, so !hasNumber puts numbered names first. Comparing the length
    // before the digits gives numeric order without conversion: "9" comes before "10", and a
    // number of any length cannot overflow. The tuple holds references into this key and must not
    // outlive it.
    auto Tie() const {
        return std::make_tuple(family, std::cref(stem), !hasNumber, number.size(),
                               std::cref(number), std::cref(path));
    }
    bool operator<(const SortKey& other) const { return Tie() < other.Tie(); }
};

// Splits off the trailing digits: "/dev/ttyUSB10" becomes family 1 with number "10". A path that
// fits no known family, or has no number, keeps family 3 and its stem.
SortKey KeyOf(const std::string& path) {
    static const std::string_view families[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"};
    std::size_t digits = path.size();
    while (digits > 0 && path[digits - 1] >= '0' && path[digits - 1] <= '9')
        --digits;
    SortKey key{3, path.substr(0, digits), path.substr(digits), digits < path.size(), path};
    for (int f = 0; f < 3; ++f) {
        if (key.stem == families[f] && key.hasNumber) {
            key.family = f;
            key.stem.clear();
        }
    }
    // "007" becomes "7". For "0" nothing but zeros is found, so min turns npos into the size and
    // the number becomes empty, which still sorts before "1".
    key.number.erase(0, std::min(key.number.find_first_not_of('0'), key.number.size()));
    return key;
}

} // namespace

std::optional<int> PortMap::LinkNumber(std::string_view entryName) {
    if (entryName.size() < 4)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        // Setting bit 0x20 turns an ASCII capital into its small letter, so "COM3" and "com3" both
        // match.
        if ((entryName[i] | 0x20) != "com"[i])
            return std::nullopt;
    }
    std::string_view digits = entryName.substr(3);
    // At most three digits reach stoi, so it can neither throw nor overflow.
    if (!AllDigits(digits) || digits.front() == '0' || digits.size() > 3)
        return std::nullopt;
    const int n = std::stoi(std::string(digits));
    if (n < FirstComNumber || n > LastComNumber)
        return std::nullopt;
    return n;
}

std::vector<std::string> PortMap::OrderDetected(std::vector<std::string> devices) {
    std::vector<std::pair<SortKey, std::string>> keyed;
    for (std::string& d : devices)
        keyed.emplace_back(KeyOf(d), std::move(d));
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ordered;
    for (auto& k : keyed) {
        // The path is the last part of the key, so equal paths end up side by side and comparing
        // with the last one kept removes every duplicate.
        if (ordered.empty() || ordered.back() != k.second)
            ordered.push_back(std::move(k.second));
    }
    return ordered;
}

std::map<int, std::string> PortMap::AssignNumbers(const std::map<int, std::string>& linked,
                                                  const std::set<int>& reserved,
                                                  const std::vector<std::string>& detected) {
    std::map<int, std::string> devices = linked;
    int next = FirstComNumber;
    for (const std::string& device : detected) {
        // With COM1 linked and COM2 reserved by a dangling link, the first two detected devices
        // become COM3 and COM4. Reserved numbers are checked apart from devices because a dangling
        // link has no entry there.
        while (next <= LastComNumber && (reserved.count(next) || devices.count(next)))
            ++next;
        // Devices left over once the numbers run out stay unmapped.
        if (next > LastComNumber)
            break;
        devices[next++] = device;
    }
    return devices;
}

PortMap::FolderState PortMap::LinksFolderState(const std::string& folder) {
    // Where XDG_RUNTIME_DIR is unset the folder lies in the shared /tmp, where anyone could have
    // made it first and filled it with links to terminals of their own: only a folder of ours
    // that others cannot write is read.
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link to a folder counts as NotAFolder.
    if (::lstat(folder.c_str(), &st) != 0)
        return FolderState::Missing;
    if (!S_ISDIR(st.st_mode))
        return FolderState::NotAFolder;
    if (st.st_uid != ::geteuid())
        return FolderState::NotOurs;
    if (st.st_mode & S_IWOTH)
        return FolderState::OthersMayWrite;
    return FolderState::Usable;
}

std::vector<PortMap::Link> PortMap::Links(const std::string& folder) {
    std::vector<Link> links;
    DIR* dir =
        LinksFolderState(folder) == FolderState::Usable ? ::opendir(folder.c_str()) : nullptr;
    if (!dir)
        return links;
    while (dirent* entry = ::readdir(dir)) {
        const auto number = LinkNumber(entry->d_name);
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        if (!number || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        // readlink writes no terminating zero; the string is cut to the length it returns, or to
        // empty when it fails.
        std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        target.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        // stat follows the link, unlike the lstat above, so a dangling link fails here and is
        // still listed, with device false.
        const bool device = ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
        links.push_back({*number, entry->d_name, target, device});
    }
    ::closedir(dir);
    // By name, so that of two links for one number (com1 and COM1) the same one wins every
    // time.
    std::sort(links.begin(), links.end(),
              [](const Link& a, const Link& b) { return a.name < b.name; });
    return links;
}

PortMap PortMap::Build(const std::string& linksFolder, const std::vector<std::string>& detected) {
    std::set<int> reserved;
    std::map<int, std::string> linked;
    std::set<std::string> linkedDevices;
    for (const Link& link : Links(linksFolder)) {
        // Reserved before the device check, so that a dangling link keeps its number from going to
        // a detected port.
        reserved.insert(link.number);
        if (!link.device)
            continue;
        // A device that any link names is no detected port of its own, even when another
        // spelling of its number won.
        const std::string device = Canonical(linksFolder + "/" + link.name);
        // emplace leaves an existing entry alone, so the first link by name wins: "COM1" sorts
        // before "com1".
        linked.emplace(link.number, device);
        linkedDevices.insert(device);
    }

    std::vector<std::string> unlinked;
    for (const std::string& d : detected) {
        // Both sides are compared in resolved form; otherwise a detected path that is itself a
        // link would miss its match and the device would get a second number.
        std::string device = Canonical(d);
        if (!linkedDevices.count(device))
            unlinked.push_back(std::move(device));
    }

    PortMap map;
    map.devices_ = AssignNumbers(linked, reserved, OrderDetected(std::move(unlinked)));
    map.taken_ = reserved;
    for (const auto& entry : map.devices_)
        map.taken_.insert(entry.first);
    return map;
}

PortMap PortMap::Current() {
    std::vector<std::string> detected;
    // The links-only setting also silences a test detector.
    if (!LinksOnly())
        detected = TestDetector() ? TestDetector()() : SystemPorts();
    return Build(LinksFolder(), detected);
}

std::optional<std::string> PortMap::DeviceFor(int number) const {
    auto it = devices_.find(number);
    if (it == devices_.end())
        return std::nullopt;
    return it->second;
}

std::optional<int> PortMap::LowestFreeNumber() const {
    for (int n = FirstComNumber; n <= LastComNumber; ++n) {
        if (!IsTaken(n))
            return n;
    }
    return std::nullopt;
}

void PortMap::SetDetector(Detector detector) {
    TestDetector() = std::move(detector);
}

namespace {
std::optional<PortMap>& LastListed() {
    static std::optional<PortMap> map;
    return map;
}
} // namespace

PortMap PortMap::Listed() {
    // Building a current map here does not note it, so until NoteListed is called each call looks
    // at the system afresh.
    return LastListed() ? *LastListed() : Current();
}

void PortMap::NoteListed(const PortMap& map) {
    LastListed() = map;
}

void PortMap::ForgetListed() {
    LastListed().reset();
}

std::string PortMap::LinksFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/kxr-com";
    return "/tmp/kxr-com-" + std::to_string(::getuid());
}

} // namespace kxr
