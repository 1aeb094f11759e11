// Port list cases that need the in-memory registry: the choice of source by OS version, and
// registry values that change or fail between their type test and their read.
#include "CommPortList.h"
#include "ListEntries.h"

#include <kxr/Exceptions.h>
#include <kxr/MemoryRegistry.h>
#include <kxr/Registry.h>
#include <kxr/StringList.h>
#include <kxr/WinVersion.h>

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace kxr;

namespace {

// Appends the terminating zero that REG_SZ data normally carries, so Sz("COM1") is five bytes
// long.
std::string Sz(std::string text) {
    text.push_back('\0');
    return text;
}

// Builds a version record from the three numbers the tests vary; Version(2, 5, 1), for example, is
// the WinXP row of the table below.
winapi::OSVERSIONINFOA Version(std::uint32_t platform, std::uint32_t major, std::uint32_t minor) {
    winapi::OSVERSIONINFOA v;
    v.dwPlatformId = platform;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    return v;
}

// GetCommPortList takes no path, so this has to be the very key it reads by itself.
const std::string kMap = "\\hardware\\devicemap\\serialcomm";

// The default registry and the version answer are process-wide: each test sets its own and
// puts the system's back.
class WithMemoryRegistry : public testing::Test {
protected:
    // The member initialiser has already created the registry when SetUp runs, so it is never null
    // here.
    void SetUp() override { SetDefaultRegistryBackend(registry); }
    void TearDown() override {
        SetDefaultRegistryBackend(nullptr);
        // An empty optional withdraws the answer. That differs from VersionAnswer{std::nullopt},
        // which is an answer in its own right and says that the query fails.
        winapi::SetVersionAnswer(std::nullopt);
    }
    // Shared with the library, so a test can still change values, plant failures and count open
    // keys while the list is being read.
    std::shared_ptr<MemoryRegistry> registry = std::make_shared<MemoryRegistry>();
};

// ---- Choice of source ----

enum class Source { None, DeviceMap, Tree };

struct VersionCase {
    const char* name;
    std::optional<winapi::OSVERSIONINFOA> version; // none: the query fails
    Source source;
};

// Platform 0, a major version below 4 and a failed query give no source. With major version 4 the
// minor decides: 4.0 reads the device map, while 4.10 and 4.90 walk the tree, even when the
// platform says NT. From major version 5 on it is the device map again, on platform 1 as well.
const VersionCase kVersionCases[] = {
    {"QueryFails", std::nullopt, Source::None},
    {"Platform0", Version(0, 10, 0), Source::None},
    {"NT351", Version(2, 3, 51), Source::None},
    {"NT40", Version(2, 4, 0), Source::DeviceMap},
    {"Win95", Version(1, 4, 0), Source::DeviceMap},
    {"Win98", Version(1, 4, 10), Source::Tree},
    {"WinMe", Version(1, 4, 90), Source::Tree},
    {"Win98ReportedAsNT", Version(2, 4, 10), Source::Tree},
    {"Win2000", Version(2, 5, 0), Source::DeviceMap},
    {"WinXP", Version(2, 5, 1), Source::DeviceMap},
    {"Vista", Version(2, 6, 0), Source::DeviceMap},
    {"Windows10", Version(2, 10, 0), Source::DeviceMap},
    {"MajorAbove4OnPlatform1", Version(1, 5, 0), Source::DeviceMap},
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes the parameter through WithParamInterface because TestWithParam would bring in
// testing::Test a second time, next to the one from WithMemoryRegistry.
class VersionTable : public WithMemoryRegistry, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTable, ChoosesTheSource) {
    const VersionCase& c = GetParam();
    // Both sources are filled in every case, with COM1 in the map and COM7 in the tree, so the
    // name that turns up tells which one was read.
    registry->SetValue(kMap, "\\Device\\Serial0", RegType::Sz, Sz("COM1"));
    registry->SetValue("\\enum\\Serial\\0", "Class", RegType::Sz, Sz("Ports"));
    registry->SetValue("\\enum\\Serial\\0", "Driver", RegType::Sz, Sz("Ports\\0000"));
    registry->SetValue("\\enum\\Serial\\0", "PortName", RegType::Sz, Sz("COM7"));
    registry->SetValue("\\System\\CurrentControlSet\\Services\\Class\\Ports\\0000", "PortSubClass",
                       RegType::Binary, std::string(1, '\1'));
    winapi::SetVersionAnswer(winapi::VersionAnswer{c.version});

    TStringList list;
    // Shows that names are added behind the caller's entries, and that the list stays as it was
    // when there is no source.
    list.Add("before");
    GetCommPortList(list);

    std::vector<std::string> expected{"before"};
    if (c.source == Source::DeviceMap)
        expected.push_back("COM1");
    if (c.source == Source::Tree)
        expected.push_back("COM7");
    EXPECT_EQ(Entries(list), expected);
    // Every key opened on the way must have been closed again, whichever source was used.
    EXPECT_EQ(registry->OpenKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionTable, testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GetPlatformId, AsksWithTheRecordSizeAndGivesThePlatform) {
    winapi::SetVersionAnswer(winapi::VersionAnswer{Version(2, 5, 1)});
    winapi::OSVERSIONINFOA info;
    EXPECT_EQ(GetPlatformId(info), 2);
    // The Windows call requires the caller to fill in the record's size first: five 4-byte fields
    // and 128 characters of text make 148.
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);

    winapi::SetVersionAnswer(winapi::VersionAnswer{std::nullopt});
    // A failed query gives -1, which cannot be mistaken for platform 0.
    EXPECT_EQ(GetPlatformId(info), -1);
    // This test has no fixture to clean up after it, so it withdraws the process-wide answer
    // itself.
    winapi::SetVersionAnswer(std::nullopt);
}

// ---- Values that fail or change between type test and read ----

class DeviceMapFaults : public WithMemoryRegistry {
protected:
    void SetUp() override {
        // The override replaces the base version, so it has to be called; otherwise the values
        // below would go into a registry that GetCommPortList does not read.
        WithMemoryRegistry::SetUp();
        // Version 5.1 leads to the device map. The loop then stores Serial0 to Serial2 as COM1 to
        // COM3.
        winapi::SetVersionAnswer(winapi::VersionAnswer{Version(2, 5, 1)});
        for (int i = 0; i < 3; ++i)
            registry->SetValue(kMap, "\\Device\\Serial" + std::to_string(i), RegType::Sz,
                               Sz("COM" + std::to_string(i + 1)));
    }

    // Runs the whole port list; the error message, if one was raised.
    std::optional<std::string> Run(TStringList& list) {
        try {
            GetCommPortList(list);
        } catch (const ERegistryException& e) {
            return e.Message();
        }
        return std::nullopt;
    }

    // On the first read of the named value's data, `change` runs first.
    void BeforeDataRead(const std::string& name, std::function<void()> change) {
        // Captures by value because the hook outlives this call. Queries that do not read data are
        // let through, which places the change after the type test. The flag is set before the
        // change runs, so it happens once even if the change itself caused another read.
        registry->SetQueryHook([=, done = false](const std::string&, const std::string& value,
                                                 bool readsData) mutable {
            if (readsData && value == name && !done) {
                done = true;
                change();
            }
        });
    }
};

TEST_F(DeviceMapFaults, FailingReadPropagatesAndKeepsEarlierNames) {
    // Serial0 has been listed by then and Serial2 is not reached, hence COM1 alone. The keys must
    // be closed although an exception ends the listing.
    registry->FailDataReads(kMap, "\\Device\\Serial1");
    TStringList list;
    EXPECT_EQ(Run(list), "Failed to get data for '\\Device\\Serial1'");
    EXPECT_EQ(Entries(list), std::vector<std::string>{"COM1"});
    EXPECT_EQ(registry->OpenKeys(), 0);
}

TEST_F(DeviceMapFaults, ValueTurningIntoADwordRaisesInvalidType) {
    BeforeDataRead("\\Device\\Serial1", [this] {
        // The type test still saw a string, so the value is not skipped as a stored dword would
        // be; the read finds the new type and raises.
        registry->SetValue(kMap, "\\Device\\Serial1", RegType::Dword, std::string(4, '\0'));
    });
    TStringList list;
    EXPECT_EQ(Run(list), "Invalid data type for '\\Device\\Serial1'");
    EXPECT_EQ(Entries(list), std::vector<std::string>{"COM1"});
}

TEST_F(DeviceMapFaults, ValueRemovedBeforeItsDataIsReadRaisesReadFailure) {
    BeforeDataRead("\\Device\\Serial2",
                   [this] { registry->RemoveValue(kMap, "\\Device\\Serial2"); });
    TStringList list;
    EXPECT_EQ(Run(list), "Failed to get data for '\\Device\\Serial2'");
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"COM1", "COM2"}));
}

TEST_F(DeviceMapFaults, ValueGrowingBeforeItsDataIsReadRaisesReadFailure) {
    BeforeDataRead("\\Device\\Serial0", [this] {
        // The data grows from 5 bytes to 21 just before it is read. The read must fail and not
        // hand back a shortened name.
        registry->SetValue(kMap, "\\Device\\Serial0", RegType::Sz, Sz("COM1-and-much-longer"));
    });
    TStringList list;
    EXPECT_EQ(Run(list), "Failed to get data for '\\Device\\Serial0'");
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(DeviceMapFaults, UndescribableKeyListsNothing) {
    // Without a description of the key its values cannot be listed. That counts as having no
    // ports, not as an error.
    registry->FailKeyInfo(kMap);
    TStringList list;
    EXPECT_EQ(Run(list), std::nullopt);
    EXPECT_EQ(list.Count(), 0);
}

class TreeFaults : public WithMemoryRegistry {
protected:
    void SetUp() override {
        WithMemoryRegistry::SetUp();
        // Version 4.10 leads to the enumeration tree.
        winapi::SetVersionAnswer(winapi::VersionAnswer{Version(1, 4, 10)});
        for (const char* key : {"\\enum\\A", "\\enum\\B"}) {
            registry->SetValue(key, "Class", RegType::Sz, Sz("Ports"));
            // Index 6 is the letter after "\enum\", so key A gets driver Ports\A, port name COMA
            // and class key ...\Ports\A, and B likewise. Separate class keys let a test spoil one
            // device and leave the other intact.
            registry->SetValue(key, "Driver", RegType::Sz, Sz(std::string("Ports\\") + key[6]));
            registry->SetValue(key, "PortName", RegType::Sz, Sz(std::string("COM") + key[6]));
            registry->SetValue(kClass + key[6], "PortSubClass", RegType::Binary,
                               std::string(1, '\1'));
        }
    }
    const std::string kClass = "\\System\\CurrentControlSet\\Services\\Class\\Ports\\";
};

TEST_F(TreeFaults, SubClassTurningIntoAStringRaisesInvalidType) {
    registry->SetQueryHook([this](const std::string& key, const std::string& value, bool data) {
        // The last letter of the key picks B's class key, so A is listed first. The data stays one
        // byte long, which leaves the changed type as the only possible cause of the error.
        if (data && value == "PortSubClass" && key.back() == 'B')
            registry->SetValue(kClass + "B", "PortSubClass", RegType::Sz, std::string(1, '\1'));
    });
    TStringList list;
    EXPECT_THROW(
        try { GetCommPortList(list); } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Invalid data type for 'PortSubClass'");
            throw;
        },
        ERegistryException);
    EXPECT_EQ(Entries(list), std::vector<std::string>{"COMA"});
    EXPECT_EQ(registry->OpenKeys(), 0);
}

TEST_F(TreeFaults, SubClassUnreadableRaisesReadFailure) {
    registry->FailDataReads(kClass + "B", "PortSubClass");
    TStringList list;
    EXPECT_THROW(
        try { GetCommPortList(list); } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Failed to get data for 'PortSubClass'");
            throw;
        },
        ERegistryException);
    EXPECT_EQ(Entries(list), std::vector<std::string>{"COMA"});
}

TEST_F(TreeFaults, PortNameUnreadableRaisesReadFailure) {
    registry->FailDataReads("\\enum\\A", "PortName");
    TStringList list;
    EXPECT_THROW(
        try { GetCommPortList(list); } catch (const ERegistryException& e) {
            // The message carries the name as the code asks for it, in lower case, not as it is
            // stored.
            EXPECT_EQ(e.Message(), "Failed to get data for 'portname'");
            throw;
        },
        ERegistryException);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TreeFaults, UndescribableKeyEndsOnlyItsBranch) {
    // The child is a complete port whose driver Ports\A has a valid PortSubClass, so it would be
    // listed as COM9 if the walk reached it. Its absence shows that the branch ended at A.
    registry->SetValue("\\enum\\A\\Child", "Class", RegType::Sz, Sz("Ports"));
    registry->SetValue("\\enum\\A\\Child", "Driver", RegType::Sz, Sz("Ports\\A"));
    registry->SetValue("\\enum\\A\\Child", "PortName", RegType::Sz, Sz("COM9"));
    registry->FailKeyInfo("\\enum\\A");
    TStringList list;
    GetCommPortList(list);
    // A's own values cannot be named, so A fails its test; its subkeys cannot be named either.
    EXPECT_EQ(Entries(list), std::vector<std::string>{"COMB"});
}

} // namespace
