// The Linux port map over a temporary links folder and pseudo-terminals. Detected system
// ports are always replaced (SetDetector) or left out: no test looks at the machine's own.
#include "CommPortList.h"
#include "LinksFolder.h"
#include "PortMap_linux.h"
#include "Pty.h"

#include <kxr/ComDevicePath.h>
#include <kxr/Registry.h>
#include <kxr/WinVersion.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kxr;

namespace fs = std::filesystem;

namespace {

// ---- Pure rules ----

struct LinkNameCase {
    const char* name;
    // Empty when the name must be refused.
    std::optional<int> number;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter, so a
// failure shows the name and not the struct's bytes.
void PrintTo(const LinkNameCase& c, std::ostream* os) {
    *os << c.name;
}

// The rule the rows pin down: "com" in any mix of case, then digits to the very end, from 1 to 256
// and without a leading zero. com256 is read and com257 is not; com01 is refused, so a number has
// one spelling of its digits and only the letters can vary.
const LinkNameCase kLinkNames[] = {
    {"com1", 1},
    {"COM1", 1},
    {"Com12", 12},
    {"cOm7", 7},
    {"com256", 256},
    {"com99", 99},
    {"com0", std::nullopt},
    {"com257", std::nullopt},
    {"com01", std::nullopt},
    {"com", std::nullopt},
    {"com1a", std::nullopt},
    {"com-1", std::nullopt},
    {"com 1", std::nullopt},
    {"xcom1", std::nullopt},
    {"com1000", std::nullopt},
    {"ttyS0", std::nullopt},
    {"cnc1", std::nullopt},
};

class LinkNameTable : public testing::TestWithParam<LinkNameCase> {};

TEST_P(LinkNameTable, ReadsTheNumber) {
    EXPECT_EQ(PortMap::LinkNumber(GetParam().name), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkNameTable, testing::ValuesIn(kLinkNames));

// `ordered` is the whole expected result, so a port that is lost or doubled fails as much as a
// misplaced one.
struct OrderCase {
    const char* name;
    std::vector<std::string> detected;
    std::vector<std::string> ordered;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

// ttyS comes first, then ttyUSB, then ttyACM, then the rest. Within a family the number counts as
// a number: ttyS10 follows ttyS2, though as text it would come before it.
const OrderCase kOrders[] = {
    {"Empty", {}, {}},
    {"FamiliesInOrder",
     {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0"},
     {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"}},
    {"EachFamilyByNumber",
     {"/dev/ttyS10", "/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyUSB0", "/dev/ttyS0"},
     {"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1"}},
    {"RestLastByNameThenNumber",
     {"/dev/ttyAMA1", "/dev/rfcomm0", "/dev/ttyACM3", "/dev/ttyAMA0", "/dev/ttyAMA10"},
     {"/dev/ttyACM3", "/dev/rfcomm0", "/dev/ttyAMA0", "/dev/ttyAMA1", "/dev/ttyAMA10"}},
    // ttySAC1 and ttyS without a number are not of the ttyS family.
    {"LookAlikesAreTheRest",
     {"/dev/ttySAC1", "/dev/ttyS", "/dev/ttyS3"},
     {"/dev/ttyS3", "/dev/ttyS", "/dev/ttySAC1"}},
    {"DuplicatesOnce", {"/dev/ttyS1", "/dev/ttyS1"}, {"/dev/ttyS1"}},
};

class OrderTable : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderTable, OrdersDetectedPorts) {
    EXPECT_EQ(PortMap::OrderDetected(GetParam().detected), GetParam().ordered);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderTable, testing::ValuesIn(kOrders));

struct AssignCase {
    const char* name;
    std::map<int, std::string> linked;
    // Numbers that may not be given to a detected port. A number can be here without being in
    // `linked`: that is a link whose device is gone.
    std::set<int> reserved;
    std::vector<std::string> detected;
    std::map<int, std::string> expected;
};

void PrintTo(const AssignCase& c, std::ostream* os) {
    *os << c.name;
}

// Reserves the whole range 1 to 256 except one number, so that a second detected port finds
// nothing left.
std::set<int> AllBut(int free) {
    std::set<int> s;
    for (int n = 1; n <= 256; ++n) {
        if (n != free)
            s.insert(n);
    }
    return s;
}

// Detected ports take the lowest numbers not reserved, in the order given. In DetectedFillTheGaps
// 2 and 4 are reserved, so x gets 1, y gets 3 and z gets 5. When the range is used up the
// remaining ports are dropped: with only 7 free, x gets it and y does not appear.
const AssignCase kAssigns[] = {
    {"NothingAtAll", {}, {}, {}, {}},
    {"DetectedFromOne", {}, {}, {"x", "y"}, {{1, "x"}, {2, "y"}}},
    {"LinksKeepTheirNumbers", {{2, "a"}, {9, "b"}}, {2, 9}, {}, {{2, "a"}, {9, "b"}}},
    {"DetectedFillTheGaps",
     {{2, "a"}},
     {2, 4},
     {"x", "y", "z"},
     {{1, "x"}, {2, "a"}, {3, "y"}, {5, "z"}}},
    {"DanglingLinkKeepsItsNumber", {}, {1}, {"x"}, {{2, "x"}}},
    {"NoNumberAbove256", {}, AllBut(7), {"x", "y"}, {{7, "x"}}},
};

class AssignTable : public testing::TestWithParam<AssignCase> {};

TEST_P(AssignTable, NumbersThePorts) {
    const AssignCase& c = GetParam();
    EXPECT_EQ(PortMap::AssignNumbers(c.linked, c.reserved, c.detected), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AssignTable, testing::ValuesIn(kAssigns));

// ---- The map on a real links folder ----

int PtsNumber(const std::string& path) {
    // "/dev/pts/12" gives 12. The number is needed because text order would put 10 before 9.
    // std::stoi throws if the last part does not begin with a number.
    return std::stoi(path.substr(path.rfind('/') + 1));
}

// Puts the map on a temporary folder and a list that each test fills in. The detector reads
// `detected` whenever it is called, so a test may change the list between two looks and the next
// look sees the change.
class LinksFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // Never the machine's own ports.
        PortMap::SetDetector([this] { return detected; });
    }
    // The detector holds a pointer to this fixture, so it must be taken out before the fixture is
    // destroyed. The registry backend is reset too, since it is global and would carry over into
    // the next test.
    void TearDown() override {
        PortMap::SetDetector({});
        SetDefaultRegistryBackend(nullptr);
    }

    void Link(const std::string& name, const std::string& target) { links.Link(name, target); }

    // Bytes written to `device` arrive at `pty`'s master: the device is that terminal.
    static bool Reaches(const std::string& device, Pty& pty) {
        // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
        int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY);
        if (fd < 0)
            return false;
        const std::string probe = "[Status?]";
        // A short write counts as a failure, and then the master is not read at all.
        const bool written =
            ::write(fd, probe.data(), probe.size()) == static_cast<ssize_t>(probe.size());
        ::close(fd);
        return written && pty.ReadAtLeast(probe.size()) == probe;
    }

    // Must stay ahead of the two references below: members are initialised in the order of their
    // declaration, and both are taken from this one.
    LinksFolder links{false};
    const std::string& runtime = links.Runtime();
    const std::string& folder = links.Folder();
    std::vector<std::string> detected;
};

// The links reserve 2, 5, 7 and 9, the last two without giving a device. The two ports found then
// take 1 and 3, which leaves 4 as the lowest free number.
TEST_F(LinksFolderTest, LinksReserveNumbersAndDetectedPortsFillTheGaps) {
    Pty linked2, linked5, found1, found2;
    Link("com2", linked2.SlavePath());
    Link("COM5", linked5.SlavePath());
    Link("com7", runtime + "/gone");          // dangling
    std::ofstream(runtime + "/plain") << "x"; // a link, but not to a device
    Link("com9", runtime + "/plain");
    // A plain file with a link's name reserves nothing: 3 goes to a detected port below.
    std::ofstream(folder + "/com3") << "x"; // not a link at all
    std::ofstream(folder + "/readme") << "x";

    // A detected port that a link already names keeps the link's number only.
    detected = {found2.SlavePath(), linked2.SlavePath(), found1.SlavePath()};
    // The system picks the terminals' numbers, so which of the two comes first is worked out here
    // by the map's own rule, lowest number first.
    std::vector<std::string> found{found1.SlavePath(), found2.SlavePath()};
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return PtsNumber(a) < PtsNumber(b); });

    const PortMap map = PortMap::Current();
    const std::map<int, std::string> expected{
        {1, found[0]}, {2, linked2.SlavePath()}, {3, found[1]}, {5, linked5.SlavePath()}};
    EXPECT_EQ(map.Devices(), expected);
    for (int n : {1, 2, 3, 5, 7, 9})
        EXPECT_TRUE(map.IsTaken(n)) << n;
    EXPECT_FALSE(map.IsTaken(4));
    EXPECT_EQ(map.LowestFreeNumber(), 4);
    // Taken, yet without a device: callers must not conclude from IsTaken that a port can be
    // opened.
    EXPECT_EQ(map.DeviceFor(7), std::nullopt);
    EXPECT_EQ(map.DeviceFor(9), std::nullopt);
}

TEST_F(LinksFolderTest, LinksOnlySwitchLeavesDetectedPortsOut) {
    Pty linked, found;
    Link("com3", linked.SlavePath());
    detected = {found.SlavePath()};
    ::setenv("KXR_PORTMAP_LINKS_ONLY", "1", 1);
    // If the detected port counted, it would be COM1 and the lowest free number would be 2.
    const std::map<int, std::string> expected{{3, linked.SlavePath()}};
    EXPECT_EQ(PortMap::Current().Devices(), expected);
    EXPECT_EQ(PortMap::Current().LowestFreeNumber(), 1);
}

// No folder means no links; it is not an error, and numbering starts at 1 as usual.
TEST_F(LinksFolderTest, MissingFolderGivesOnlyDetectedPorts) {
    fs::remove_all(folder);
    Pty found;
    detected = {found.SlavePath()};
    const std::map<int, std::string> expected{{1, found.SlavePath()}};
    EXPECT_EQ(PortMap::Current().Devices(), expected);
}

TEST_F(LinksFolderTest, FolderThatOthersMayWriteIsNotRead) {
    Pty planted;
    Link("com1", planted.SlavePath());
    // Anyone who may write to the folder could decide which device a COM number opens, so the
    // whole folder is passed over. Its numbers are not even reserved.
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(PortMap::Current().DeviceFor(1), std::nullopt);
    EXPECT_FALSE(PortMap::Current().IsTaken(1));
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::remove);
    // The same link counts again once the permission is gone: folder and permissions are looked at
    // anew for each Current().
    EXPECT_EQ(PortMap::Current().DeviceFor(1), planted.SlavePath());
}

// A folder lists its entries in no promised order, so the choice has to rest on the names and not
// on which comes first in the listing.
TEST_F(LinksFolderTest, TwoSpellingsOfOneNumberPickTheSameLinkEveryTime) {
    Pty a, b;
    Link("COM4", a.SlavePath());
    Link("com4", b.SlavePath());
    EXPECT_EQ(PortMap::Current().DeviceFor(4), a.SlavePath()); // "COM4" sorts first
}

// The losing link still marks its device as named. Otherwise b would come back as a detected port
// and take COM1, beside a at COM4.
TEST_F(LinksFolderTest, ADeviceThatTheOtherSpellingLeadsToGetsNoNumberOfItsOwn) {
    Pty a, b;
    Link("COM4", a.SlavePath());
    Link("com4", b.SlavePath());
    detected = {b.SlavePath()};
    const std::map<int, std::string> expected{{4, a.SlavePath()}};
    EXPECT_EQ(PortMap::Current().Devices(), expected);
}

TEST_F(LinksFolderTest, RegistryKeyAndDevicePathAgree) {
    Pty linked2, linked12, found;
    Link("com2", linked2.SlavePath());
    Link("com12", linked12.SlavePath());
    Link("com4", runtime + "/gone");
    detected = {found.SlavePath()};
    SetDefaultRegistryBackend(nullptr); // the system's: on Linux, the port map

    TStringList list;
    GetCommPortList(list);
    // COM1 is the detected port, COM2 and COM12 are the links; the dangling com4 is left out.
    EXPECT_EQ(list.Count(), 3);

    // Each listed name opens the terminal the map gives that number.
    const std::map<int, Pty*> byNumber{{1, &found}, {2, &linked2}, {12, &linked12}};
    for (int i = 0; i < list.Count(); ++i) {
        // Drops the three letters of "COM".
        const int n = std::stoi(list[i].substr(3));
        // Stops here on an unknown number, for which at() below would throw.
        ASSERT_EQ(byNumber.count(n), 1u) << list[i];
        auto device = ComDevicePath(n);
        ASSERT_TRUE(device) << list[i];
        EXPECT_TRUE(Reaches(*device, *byNumber.at(n))) << list[i];
    }
    EXPECT_EQ(ComDevicePath(4), std::nullopt); // dangling: not listed, not openable
    EXPECT_EQ(ComDevicePath(3), std::nullopt);

    // The values are named as Windows names them.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\HARDWARE\\DEVICEMAP\\SERIALCOMM"));
    TStringList names;
    registry.GetValueNames(names);
    ASSERT_EQ(names.Count(), 3);
    // The value's number is one less than the port's: COM1 is Serial0 and COM12 is Serial11, so
    // gaps between the ports show in the names too.
    EXPECT_EQ(names[0], "\\Device\\Serial0");
    EXPECT_EQ(registry.ReadString(names[0]), "COM1");
    EXPECT_EQ(names[2], "\\Device\\Serial11");
    EXPECT_EQ(registry.ReadString(names[2]), "COM12");
    EXPECT_EQ(registry.GetDataType(names[1]), rdString);
    EXPECT_FALSE(registry.OpenKeyReadOnly("\\enum"));
}

// Reading the list fixes what its numbers mean: ComDevicePath keeps to that list, while
// PortMap::Current() numbers the ports anew. So a user who picks COM2 gets the device that was
// COM2 when the list was shown.
TEST_F(LinksFolderTest, ANumberOpensWhatTheListThatNamedItMappedItTo) {
    // Detected ports are numbered afresh each time: with ttyS0 and ttyUSB0, COM2 is ttyUSB0;
    // a ttyS1 plugged in after the list was read would make it ttyS1.
    detected = {"/dev/ttyS0", "/dev/ttyUSB0"};
    SetDefaultRegistryBackend(nullptr); // the system's: on Linux, the port map
    TStringList list;
    GetCommPortList(list);
    ASSERT_EQ(list.Count(), 2);
    // ttyS1 belongs to the first family and pushes ttyUSB0 from 2 to 3.
    detected = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    EXPECT_EQ(PortMap::Current().DeviceFor(2), "/dev/ttyS1");
    EXPECT_EQ(ComDevicePath(2), "/dev/ttyUSB0") << "the listed COM2";
    // The next list names the new numbers, and opening follows it.
    list.Clear();
    GetCommPortList(list);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(ComDevicePath(2), "/dev/ttyS1");
}

TEST_F(LinksFolderTest, LinuxReportsAVersionThatReadsTheDeviceMap) {
    // Filled in by the call below, so the version fields may be read only after it.
    winapi::OSVERSIONINFOA info;
    EXPECT_EQ(GetPlatformId(info), 2);
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
}

} // namespace
