// A USB keyboard that Windows gave a COM number on every plug (one per serial number): the
// doctor's rule as a table, and the same through the real registry (Wine's), where the test
// writes device instances of a vendor and product of its own under Enum and removes them again.
#include "ComNumbers_win.h"

#include <kxr/SystemCheck.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

using namespace kxr;

namespace {

// Makes one entry per unit, with serial number and port counting up together: a count of 5 from
// port 3 gives A0040 with COM3 up to A0044 with COM7.
std::vector<ComNumberEntry> Units(const std::string& device, int count, int first) {
    std::vector<ComNumberEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({device + "\\A00" + std::to_string(40 + i),
                           "COM" + std::to_string(first + i)});
    return entries;
}

TEST(ComNumbers, AVendorAndProductWithManyNumbersIsNamedWithTheFix) {
    std::vector<ComNumberEntry> entries = Units("USB\\VID_1234&PID_ABCD", 5, 3);
    // Another device with few numbers, an FTDI one, and entries that give no number.
    entries.push_back({"USB\\VID_1234&PID_ABCE\\A0001", "COM9"});
    // Three numbers stay within the limit, so this adapter must not bring a finding of its own.
    for (const ComNumberEntry& e : Units("FTDIBUS\\VID_0403+PID_6001+A50", 3, 20))
        entries.push_back(e);
    // Belongs to the device that is reported, but LPT1 is no COM number, so the count must stay at
    // 5.
    entries.push_back({"USB\\VID_1234&PID_ABCD\\A0099", "LPT1"});
    // Has a COM number but no vendor and product in its name, so it can't be assigned to a device.
    entries.push_back({"USB\\ROOT_HUB30\\4&1", "COM30"});
    const std::vector<SystemFinding> findings = ComNumberFindings(entries);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].topic, "COM numbers");
    EXPECT_FALSE(findings[0].ok);
    EXPECT_EQ(findings[0].text,
              "1234:abcd has been given 5 COM numbers (COM3 to COM7): Windows gives each unit with "
              "a serial number of its own a number of its own, and the search tries no number "
              "past 256");
    // The value name ends in vendor and product as eight hex digits without a separator, here
    // 1234abcd. The command has to be right to the letter, as the user is meant to copy it.
    EXPECT_NE(findings[0].fix.find("reg add HKLM\\SYSTEM\\CurrentControlSet\\Control\\usbflags /v "
                                   "IgnoreHWSerNum1234abcd /t REG_BINARY /d 01 /f"),
              std::string::npos)
        << findings[0].fix;
    EXPECT_NE(findings[0].fix.find("Show hidden devices"), std::string::npos);
}

// ManyComNumbers is the highest count that is still fine; one more makes the finding fail. The
// text expected below spells the limit out as 4, so it has to change together with the constant.
TEST(ComNumbers, UpToTheLimitEachDeviceIsFine) {
    const struct {
        const char* what;
        std::vector<ComNumberEntry> entries;
        std::size_t failing;
    } cases[] = {
        {"nothing", {}, 0},
        {"four numbers", Units("USB\\VID_1234&PID_ABCD", ManyComNumbers, 3), 0},
        {"one number seen twice counts once",
         [] {
             std::vector<ComNumberEntry> e = Units("USB\\VID_1234&PID_ABCD", ManyComNumbers, 3);
             // A fifth unit on COM3, which the first unit already has: five entries but four
             // different numbers, so still within the limit.
             e.push_back({"USB\\VID_1234&PID_ABCD\\B0001", "COM3"});
             return e;
         }(),
         0},
        {"an FTDI adapter on every number",
         Units("FTDIBUS\\VID_0403+PID_6001+A5", ManyComNumbers + 1, 10), 1},
    };
    for (const auto& c : cases) {
        const std::vector<SystemFinding> findings = ComNumberFindings(c.entries);
        std::size_t failing = 0;
        for (const SystemFinding& f : findings)
            failing += f.ok ? 0 : 1;
        EXPECT_EQ(failing, c.failing) << c.what;
        // With nothing to complain about there is still one finding, a positive one, so the
        // doctor's output shows that the check was made.
        if (c.failing == 0) {
            ASSERT_EQ(findings.size(), 1u) << c.what;
            EXPECT_EQ(findings[0].text, "no USB device has been given more than 4 COM numbers");
        }
    }
}

// Device instances of a vendor and product of the test's own under Enum\USB, removed when the
// object goes.
class EnumInstances {
public:
    // The key for vendor and product, one level above the units. The destructor removes this whole
    // branch, so it must never name a device that really exists on the machine.
    static constexpr const char* Device = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_F0F0&PID_0D0C";

    // Stops at the first key that can't be made and leaves the reason in `problem`. The
    // constructor has still completed at that point, so the destructor runs and removes the keys
    // made before.
    EnumInstances(int count, int first) {
        for (int i = 0; i < count; ++i) {
            const std::string key = std::string(Device) + "\\U00" + std::to_string(i) +
                                    "\\Device Parameters";
            HKEY handle = nullptr;
            // Creates the missing keys along the path as well, so the device and unit keys need no
            // calls of their own.
            const LONG made = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                              KEY_WRITE, nullptr, &handle, nullptr);
            if (made != ERROR_SUCCESS) {
                problem = "RegCreateKeyExA " + key + ": error " + std::to_string(made);
                return;
            }
            const std::string port = "COM" + std::to_string(first + i);
            // The size of a REG_SZ value includes the terminating null, hence the + 1.
            RegSetValueExA(handle, "PortName", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(port.c_str()),
                           static_cast<DWORD>(port.size() + 1));
            RegCloseKey(handle);
        }
    }
    ~EnumInstances() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, Device); }

    // Empty when all the keys were made. A test has to check it before it relies on them.
    std::string problem;
};

TEST(ComNumbers, TheDoctorFindsThemInTheRegistry) {
    // Two above the limit: six units with COM41 to COM46, the numbers expected in the text below.
    EnumInstances instances(ManyComNumbers + 2, 41);
    ASSERT_EQ(instances.problem, "");
    bool named = false;
    // The registry may hold other devices with findings of their own, so the test looks for its
    // own among them and does not count them. rfind with position 0 compares only the beginning of
    // the text.
    for (const SystemFinding& finding : CheckSerialSystem({})) {
        if (finding.topic == "COM numbers" && !finding.ok &&
            finding.text.rfind("f0f0:0d0c has been given 6 COM numbers (COM41 to COM46)", 0) == 0)
            named = true;
    }
    EXPECT_TRUE(named);
}

} // namespace
