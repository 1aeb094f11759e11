// The Linux port map (platform/os/linux/PortMap_linux.cpp) on a links folder built from the
// input: entries with any name (comN in any case, leading zeros, numbers out of range, odd
// bytes) that are links to character devices, dangling links, links to files, folders and to
// other entries (chains and loops), plain files and folders; a folder that others may write;
// and a list of detected ports (real devices, links of the folder, tty names, anything).
//   - Every number is a COM number; a number has one device.
//   - A device is the device behind a comN link of the folder, for that N, or a detected port:
//     never anything else.
//   - For each N, the first comN link by name that leads to a character device gives COM N.
//   - A detected port has one number at most, never one a link holds (dangling ones
//     included) and never when a link leads to the same device; the detected ports take the
//     lowest free numbers, in the family order ttyS, ttyUSB, ttyACM, then the rest.
//   - A folder that others may write gives nothing.
#include "FuzzTarget.h"
#include "PortMap_linux.h"
#include "Property.h"
#include "ScratchFolder.h"

#include <kxr/ComDevicePath.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace kxr;

namespace {

const char* const kDevices[] = {"/dev/null", "/dev/zero", "/dev/full"};

// The scratch folder, made once: "links" is the links folder, "outside" holds a file and a
// folder that links may lead to.
struct Scratch {
    ScratchFolder folder{"kxr-fuzz-portmap"};
    std::string root = Canonical(folder.Path());
    std::string links = root + "/links";
    std::string file = root + "/outside-file";
    std::string dir = root + "/outside-dir";

    Scratch() {
        ::mkdir(links.c_str(), 0700);
        ::mkdir(dir.c_str(), 0700);
        ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    }

    static std::string Canonical(const std::string& path) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        std::string result = resolved ? resolved : path;
        std::free(resolved);
        return result;
    }

    void Clear() const {
        DIR* d = ::opendir(links.c_str());
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(d);
        for (const std::string& name : names) {
            const std::string path = links + "/" + name;
            if (::unlink(path.c_str()) != 0)
                ::rmdir(path.c_str());
        }
    }
};

const Scratch& TheScratch() {
    static const Scratch scratch;
    return scratch;
}

std::string EntryName(FuzzedDataProvider& input) {
    const int form = input.ConsumeIntegralInRange<int>(0, 4);
    const int number = input.ConsumeIntegralInRange<int>(-1, 300);
    std::string name;
    switch (form) {
    case 0:
        name = "com" + std::to_string(number);
        break;
    case 1:
        name = "COM" + std::to_string(number);
        break;
    case 2:
        name = "Com0" + std::to_string(number);
        break;
    default:
        name = input.ConsumeRandomLengthString(12);
    }
    std::erase(name, '/');
    std::erase(name, '\0');
    if (name.empty() || name == "." || name == "..")
        name = "x" + name;
    return name;
}

enum Kind { ToDevice, Dangling, ToFile, ToDir, ToEntry, PlainFile, Folder, KindCount };

struct Entry {
    std::string name;
    Kind kind;
    bool IsLink() const { return kind <= ToEntry; }
};

bool IsCharDevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Where the detected ports sort: ttyS, ttyUSB, ttyACM (each with a number), then the rest.
int Family(const std::string& path) {
    static const std::string families[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"};
    for (int f = 0; f < 3; ++f) {
        const std::string& stem = families[f];
        if (path.size() > stem.size() && path.starts_with(stem) &&
            std::all_of(path.begin() + static_cast<long>(stem.size()), path.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            return f;
    }
    return 3;
}

void Run(const std::uint8_t* data, std::size_t size) {
    const Scratch& scratch = TheScratch();
    scratch.Clear();
    FuzzedDataProvider input(data, size);
    const bool othersMayWrite = input.ConsumeIntegralInRange<int>(0, 7) == 0;
    ::chmod(scratch.links.c_str(), othersMayWrite ? 0777 : 0700);

    std::vector<Entry> entries;
    const int entryCount = input.ConsumeIntegralInRange<int>(0, 16);
    for (int i = 0; i < entryCount; ++i) {
        Entry entry{EntryName(input), Kind(input.ConsumeIntegralInRange<int>(0, KindCount - 1))};
        const std::string path = scratch.links + "/" + entry.name;
        std::string target;
        switch (entry.kind) {
        case ToDevice:
            target = kDevices[input.ConsumeIntegralInRange<int>(0, 2)];
            break;
        case Dangling:
            target = scratch.root + "/missing";
            break;
        case ToFile:
            target = scratch.file;
            break;
        case ToDir:
            target = scratch.dir;
            break;
        case ToEntry:
            target = entries.empty()
                         ? entry.name // a link to itself
                         : entries[input.ConsumeIntegralInRange<std::size_t>(0, entries.size() - 1)]
                               .name;
            break;
        default:
            break;
        }
        bool made = false;
        if (entry.IsLink())
            made = ::symlink(target.c_str(), path.c_str()) == 0;
        else if (entry.kind == PlainFile)
            made = ::close(::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600)) == 0;
        else
            made = ::mkdir(path.c_str(), 0700) == 0;
        if (made) // a name given twice keeps its first entry
            entries.push_back(entry);
    }

    std::vector<std::string> detected;
    const int detectedCount = input.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < detectedCount; ++i) {
        const int form = input.ConsumeIntegralInRange<int>(0, 6);
        const int number = input.ConsumeIntegralInRange<int>(0, 20);
        switch (form) {
        case 0:
            detected.push_back(kDevices[number % 3]);
            break;
        case 1:
            if (!entries.empty())
                detected.push_back(scratch.links + "/" + entries[number % entries.size()].name);
            break;
        case 2:
            detected.push_back("/dev/ttyS" + std::to_string(number));
            break;
        case 3:
            detected.push_back("/dev/ttyUSB" + std::to_string(number));
            break;
        case 4:
            detected.push_back("/dev/ttyACM" + std::to_string(number));
            break;
        default:
            detected.push_back(input.ConsumeRandomLengthString(24));
        }
    }

    const PortMap map = PortMap::Build(scratch.links, detected);

    // What the folder holds, as the system sees it.
    std::set<int> reserved;            // numbers of comN links, dangling ones included
    std::map<int, std::string> linked; // number -> the device of its first comN device link
    std::set<std::string> linkDevices; // every device a comN link leads to
    std::vector<Entry> byName = entries;
    std::sort(byName.begin(), byName.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    if (!othersMayWrite) {
        for (const Entry& entry : byName) {
            const std::optional<int> number = PortMap::LinkNumber(entry.name);
            if (!number || !entry.IsLink())
                continue;
            reserved.insert(*number);
            const std::string path = scratch.links + "/" + entry.name;
            if (IsCharDevice(path)) {
                const std::string device = Scratch::Canonical(path);
                linked.emplace(*number, device);
                linkDevices.insert(device);
            }
        }
    }
    std::set<std::string> detectedDevices;
    for (const std::string& path : detected) {
        const std::string device = Scratch::Canonical(path);
        if (!linkDevices.count(device))
            detectedDevices.insert(device);
    }

    std::map<int, std::string> fromDetected;
    std::set<std::string> numbered;
    for (const auto& entry : map.Devices()) {
        const int number = entry.first;
        const std::string& device = entry.second;
        const auto shown = [&] {
            return "COM" + std::to_string(number) + " = " + Printable(device);
        };
        Require(number >= FirstComNumber && number <= LastComNumber,
                [&] { return "only COM numbers are given out: " + shown(); });
        Require(map.IsTaken(number), [&] { return "a number with a device is taken: " + shown(); });
        if (linked.count(number)) {
            Require(linked.at(number) == device,
                    [&] { return "the first comN link to a device gives COM N: " + shown(); });
            continue;
        }
        Require(!reserved.count(number),
                [&] { return "a number a link holds goes to no detected port: " + shown(); });
        Require(detectedDevices.count(device) != 0,
                [&] { return "a device is a link's or a detected port's: " + shown(); });
        Require(numbered.insert(device).second,
                [&] { return "a detected port has one number: " + shown(); });
        fromDetected.emplace(number, device);
    }
    for (const auto& entry : linked) {
        const int number = entry.first;
        const std::string& device = entry.second;
        Require(map.DeviceFor(number) == device, [&] {
            return "a comN link to a device gives COM N: COM" + std::to_string(number);
        });
    }
    for (const int number : reserved) {
        Require(map.IsTaken(number),
                [&] { return "a dangling link keeps its number: " + std::to_string(number); });
    }

    // The detected ports take the lowest free numbers, as many as there are of both.
    std::vector<int> free;
    for (int n = FirstComNumber; n <= LastComNumber; ++n) {
        if (!reserved.count(n) && !linked.count(n))
            free.push_back(n);
    }
    const std::size_t given = std::min(free.size(), detectedDevices.size());
    std::vector<int> numbers;
    for (const auto& entry : fromDetected)
        numbers.push_back(entry.first);
    Require(numbers == std::vector<int>(free.begin(), free.begin() + static_cast<long>(given)),
            "the detected ports take the lowest free numbers");
    int lastFamily = 0;
    for (const auto& entry : fromDetected) {
        const std::string& device = entry.second;
        Require(Family(device) >= lastFamily, [&] {
            return "ttyS before ttyUSB before ttyACM before the rest: " + Printable(device);
        });
        lastFamily = Family(device);
    }
    for (int n = FirstComNumber; n <= LastComNumber; ++n) {
        Require(map.IsTaken(n) == (reserved.count(n) || map.DeviceFor(n).has_value()),
                [&] { return "a number is taken by a link or a device: " + std::to_string(n); });
    }
}

const FuzzTarget kTarget{"port-map", Run};

} // namespace
