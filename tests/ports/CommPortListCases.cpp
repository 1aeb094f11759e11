// Registry-backed cases of the port list and of TRegistry, written once over RegistryFixture:
// the same table runs on the in-memory registry and on a real one.
#include "CommPortList.h"
#include "ListEntries.h"
#include "RegistryFixture.h"

#include <kxr/Exceptions.h>
#include <kxr/Registry.h>
#include <kxr/StringList.h>

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace kxr;

namespace {

// A key path in a case: "@map" is the fixture's device map key, "@enum..." lies under its
// enumeration root, "@class..." under the real driver class prefix (without its last "\").
std::string Resolve(const RegistryFixture& f, const std::string& path) {
    // rfind with start position 0 can match only at the beginning, so each of these is a
    // starts-with test, and the substr that follows drops just the marker. With an enumeration
    // root of "\enum", "@enum\Serial\0" becomes "\enum\Serial\0".
    if (path.rfind("@map", 0) == 0)
        return f.DeviceMapPath() + path.substr(4);
    if (path.rfind("@enum", 0) == 0)
        return f.EnumRoot() + path.substr(5);
    // The prefix loses its final "\" because a case writes its own after the marker:
    // "@class\KxrTestPorts\0000" would otherwise get two separators in a row.
    if (path.rfind("@class", 0) == 0)
        return kClassRoot.substr(0, kClassRoot.size() - 1) + path.substr(6);
    return path;
}

// One registry value of a case. The key may still carry a marker, which Fill resolves. The data is
// raw bytes, so a case can pair any type with any length.
struct Value {
    std::string key;
    std::string name;
    std::uint32_t type;
    std::string data;
};

// REG_SZ data as Windows stores it, with its terminating zero.
std::string Sz(std::string text) {
    // Even an empty text gets its zero: Sz("") is one byte long, while "" is no data at all. The
    // tables use both, because both have to read as an empty string.
    text.push_back('\0');
    return text;
}

// Builds from a range, not from a C string, so zero bytes survive: Bytes({1, 0, 0, 0}) is four
// bytes long.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Keys need listing only when they must exist without values. Most cases give values alone and
// rely on SetValue to create the key they lie in.
void Fill(RegistryFixture& f, const std::vector<std::string>& keys,
          const std::vector<Value>& values) {
    for (const std::string& k : keys)
        f.AddKey(Resolve(f, k));
    for (const Value& v : values)
        f.SetValue(Resolve(f, v.key), v.name, v.type, v.data);
}

// What a list operation ended with: the entries, and the message of the error it raised.
struct Outcome {
    std::vector<std::string> entries;
    std::optional<std::string> error;
};

// Runs one list operation on a list that already holds the caller's entries. Only
// ERegistryException is turned into a result; another exception leaves this function and fails the
// test.
template <typename Run> Outcome Collect(const std::vector<std::string>& before, Run run) {
    TStringList list;
    for (const std::string& s : before)
        list.Add(s);
    Outcome out;
    try {
        run(list);
    } catch (const ERegistryException& e) {
        out.error = e.Message();
    }
    // Read after the try block on both paths, so a case can check which names were added before an
    // error stopped the operation.
    out.entries = Entries(list);
    return out;
}

// ---- Device map ----

struct DeviceMapCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    // Kept apart from the values because a missing key and an existing key without values are two
    // different cases.
    bool keyExists;
    std::vector<Value> values;
    std::vector<std::string> before;
    // The whole list afterwards, the caller's own entries included, in order.
    std::vector<std::string> expected;
};

// Only REG_SZ values count, and a name is compared with the list without regard to case, the first
// spelling staying. In NameAlreadyInCallersListKeptInPlace the list starts as COM1, COM4; COM2 is
// new and goes to the end, while com1 matches COM1 and is dropped. In EmptyStringAddedOnce no data
// and a lone zero both read as "", so the second is a duplicate. DataCutAtFirstZero stores COM7, a
// zero, junk and a zero, and gives COM7.
const DeviceMapCase kDeviceMapCases[] = {
    {"MissingKeyLeavesListAlone", false, {}, {"COM9"}, {"COM9"}},
    {"EmptyKeyAddsNothing", true, {}, {}, {}},
    {"StringListedExpandStringSkipped",
     true,
     {{"@map", "\\Device\\Serial0", RegType::Sz, Sz("COM1")},
      {"@map", "\\Device\\Serial1", RegType::ExpandSz, Sz("COM2")}},
     {},
     {"COM1"}},
    {"DwordAndBinarySkipped",
     true,
     {{"@map", "a", RegType::Dword, Bytes({1, 0, 0, 0})},
      {"@map", "b", RegType::Binary, "COM5"},
      {"@map", "c", RegType::Sz, Sz("COM6")}},
     {},
     {"COM6"}},
    {"SecondSpellingOfANameDropped",
     true,
     {{"@map", "\\Device\\Serial0", RegType::Sz, Sz("COM3")},
      {"@map", "\\Device\\Serial1", RegType::Sz, Sz("com3")}},
     {},
     {"COM3"}},
    {"NameAlreadyInCallersListKeptInPlace",
     true,
     {{"@map", "\\Device\\Serial0", RegType::Sz, Sz("COM2")},
      {"@map", "\\Device\\Serial1", RegType::Sz, Sz("com1")}},
     {"COM1", "COM4"},
     {"COM1", "COM4", "COM2"}},
    {"EmptyStringAddedOnce",
     true,
     {{"@map", "a", RegType::Sz, ""},
      {"@map", "b", RegType::Sz, Sz("")},
      {"@map", "c", RegType::Sz, Sz("COM1")}},
     {},
     {"", "COM1"}},
    {"DataCutAtFirstZero",
     true,
     {{"@map", "a", RegType::Sz, Sz("COM7") + "junk" + Sz("")}},
     {},
     {"COM7"}},
    {"DiscoveryOrderKept",
     true,
     {{"@map", "\\Device\\Serial0", RegType::Sz, Sz("COM2")},
      {"@map", "\\Device\\Serial1", RegType::Sz, Sz("COM10")},
      {"@map", "\\Device\\Serial2", RegType::Sz, Sz("COM1")}},
     {},
     {"COM2", "COM10", "COM1"}},
};

// GoogleTest finds this through the namespace of the argument's type, so it has to stay in the
// same namespace as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const DeviceMapCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceMapTable : public testing::TestWithParam<DeviceMapCase> {};

TEST_P(DeviceMapTable, ListsTheStringValues) {
    const DeviceMapCase& c = GetParam();
    // Declared before the registry and therefore destroyed after it: the keys are removed only
    // once nothing reads them any more.
    auto fixture = MakeRegistryFixture();
    // Created explicitly, since a case without values would otherwise have no key at all and could
    // not be told from the missing one.
    if (c.keyExists)
        fixture->AddKey(fixture->DeviceMapPath());
    Fill(*fixture, {}, c.values);

    TRegistry registry(fixture->Backend());
    Outcome out = Collect(c.before, [&](TStringList& list) {
        ListPortsFromDeviceMap(registry, list, fixture->DeviceMapPath());
    });
    // The streamed part is evaluated only when the check fails, so the optional is dereferenced
    // only when it holds a message.
    EXPECT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.entries, c.expected);
}

// The lambda replaces the default numbering, so a case can be picked by its name in a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceMapTable, testing::ValuesIn(kDeviceMapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Enumeration tree ----

const std::string kDriver = "KxrTestPorts\\0000";

// A device key under the enumeration root with the three values of a port.
std::vector<Value> Device(const std::string& key, const std::string& port,
                          const std::string& driver = kDriver,
                          const std::string& className = "Ports") {
    // The Driver text is the path of the device's class key below the class prefix, which ties
    // these values to the one from SubClass. Devices that keep the default driver share a single
    // class key, so one PortSubClass value serves them all.
    return {{"@enum" + key, "Class", RegType::Sz, Sz(className)},
            {"@enum" + key, "Driver", RegType::Sz, Sz(driver)},
            {"@enum" + key, "PortName", RegType::Sz, Sz(port)}};
}

// Makes the value in the driver's class key that decides whether a device is listed. The driver
// given here must be the same text as the one given to Device, or the device will not find it.
Value SubClass(std::uint32_t type, const std::string& data, const std::string& driver = kDriver) {
    return {"@class\\" + driver, "PortSubClass", type, data};
}

// Keeps the order of the parts. A single value has to be put in braces, as in {SubClass(...)}, to
// count as a part.
std::vector<Value> Join(std::initializer_list<std::vector<Value>> parts) {
    std::vector<Value> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Defined above the table because the table copies it while it is initialised, and objects in one
// source file are initialised from top to bottom. kDriver has to come first for the same reason.
const std::string kInvalidSubClass = "Invalid data type for 'PortSubClass'";

struct TreeCase {
    const char* name;
    // Keys to create without values. SubClassMissingNotListed needs this: its class key exists and
    // only the value is absent, unlike MissingClassKeyFailsOnlyThatDevice, where the key itself is
    // absent.
    std::vector<std::string> keys;
    std::vector<Value> values;
    std::vector<std::string> before;
    // Checked even when an error is expected. In ErrorKeepsEarlierNames A adds COM1, B's driver
    // 0001 holds a dword and raises, and C is not reached, so the list ends as just COM1.
    std::vector<std::string> expected;
    // The exact message, or nullopt when the walk must end without an exception.
    std::optional<std::string> error;
};

// A key is listed when Class is a REG_SZ equal to "ports" in any case, Driver and PortName are
// REG_SZ too, and PortSubClass holds one byte 1. A zero, empty or missing PortSubClass skips the
// device silently, whereas two bytes, a dword or a string raise and end the whole walk. A key that
// is not listed still has its subkeys visited. Names already present in any case are dropped: with
// COM4 in the list, COM3, com3 and com4 leave COM4, COM3.
const TreeCase kTreeCases[] = {
    {"MissingRootListsNothing", {}, {}, {"COM9"}, {"COM9"}, std::nullopt},
    {"ClassPortsListed",
     {},
     Join({Device("\\Serial\\0", "COM1"), {SubClass(RegType::Binary, Bytes({1}))}}),
     {},
     {"COM1"},
     std::nullopt},
    {"ClassUpperCaseListed",
     {},
     Join({Device("\\Serial\\0", "COM1", kDriver, "PORTS"),
           {SubClass(RegType::Binary, Bytes({1}))}}),
     {},
     {"COM1"},
     std::nullopt},
    {"ClassWithTrailingBlankNotListed",
     {},
     Join({Device("\\Serial\\0", "COM1", kDriver, "ports "),
           {SubClass(RegType::Binary, Bytes({1}))}}),
     {},
     {},
     std::nullopt},
    {"ClassModemNotListed",
     {},
     Join({Device("\\Serial\\0", "COM1", kDriver, "Modem"),
           {SubClass(RegType::Binary, Bytes({1}))}}),
     {},
     {},
     std::nullopt},
    {"ClassAsExpandStringNotListed",
     {},
     {{"@enum\\Serial\\0", "Class", RegType::ExpandSz, Sz("Ports")},
      {"@enum\\Serial\\0", "Driver", RegType::Sz, Sz(kDriver)},
      {"@enum\\Serial\\0", "PortName", RegType::Sz, Sz("COM1")},
      SubClass(RegType::Binary, Bytes({1}))},
     {},
     {},
     std::nullopt},
    {"ValueNamesMatchInAnyCase",
     {},
     {{"@enum\\Serial\\0", "CLASS", RegType::Sz, Sz("ports")},
      {"@enum\\Serial\\0", "DRIVER", RegType::Sz, Sz(kDriver)},
      {"@enum\\Serial\\0", "PORTNAME", RegType::Sz, Sz("COM1")},
      SubClass(RegType::Binary, Bytes({1}))},
     {},
     {"COM1"},
     std::nullopt},
    {"DriverAsExpandStringNotListed",
     {},
     {{"@enum\\Serial\\0", "Class", RegType::Sz, Sz("Ports")},
      {"@enum\\Serial\\0", "Driver", RegType::ExpandSz, Sz(kDriver)},
      {"@enum\\Serial\\0", "PortName", RegType::Sz, Sz("COM1")},
      SubClass(RegType::Binary, Bytes({1}))},
     {},
     {},
     std::nullopt},
    {"PortNameAsExpandStringNotListed",
     {},
     {{"@enum\\Serial\\0", "Class", RegType::Sz, Sz("Ports")},
      {"@enum\\Serial\\0", "Driver", RegType::Sz, Sz(kDriver)},
      {"@enum\\Serial\\0", "PortName", RegType::ExpandSz, Sz("COM1")},
      SubClass(RegType::Binary, Bytes({1}))},
     {},
     {},
     std::nullopt},
    {"SubClassZeroNotListed",
     {},
     Join({Device("\\Serial\\0", "COM1"), {SubClass(RegType::Binary, Bytes({0}))}}),
     {},
     {},
     std::nullopt},
    {"SubClassMissingNotListed",
     {"@class\\" + kDriver},
     Device("\\Serial\\0", "COM1"),
     {},
     {},
     std::nullopt},
    {"SubClassEmptyNotListed",
     {},
     Join({Device("\\Serial\\0", "COM1"), {SubClass(RegType::Binary, "")}}),
     {},
     {},
     std::nullopt},
    {"SubClassOfUnnamedTypeListed",
     {},
     Join({Device("\\Serial\\0", "COM1"), {SubClass(RegType::None, Bytes({1}))}}),
     {},
     {"COM1"},
     std::nullopt},
    {"SubClassTwoBytesRaises",
     {},
     Join({Device("\\Serial\\0", "COM1"), {SubClass(RegType::Binary, Bytes({1, 0}))}}),
     {},
     {},
     kInvalidSubClass},
    {"SubClassDwordRaises",
     {},
     Join({Device("\\Serial\\0", "COM1"), {SubClass(RegType::Dword, Bytes({1, 0, 0, 0}))}}),
     {},
     {},
     kInvalidSubClass},
    {"SubClassStringRaises",
     {},
     Join({Device("\\Serial\\0", "COM1"), {SubClass(RegType::Sz, Sz("1"))}}),
     {},
     {},
     kInvalidSubClass},
    {"MissingClassKeyFailsOnlyThatDevice",
     {},
     Join({Device("\\A", "COM1", "KxrTestPorts\\Missing"),
           Device("\\B", "COM2"),
           {SubClass(RegType::Binary, Bytes({1}))}}),
     {},
     {"COM2"},
     std::nullopt},
    {"SubkeysOfAPortStillWalked",
     {},
     Join({Device("\\A", "COM1"),
           Device("\\A\\B", "COM2"),
           {SubClass(RegType::Binary, Bytes({1}))}}),
     {},
     {"COM1", "COM2"},
     std::nullopt},
    {"SubkeysOfAFailingKeyStillWalked",
     {},
     Join({Device("\\A", "COM1", kDriver, "Modem"),
           Device("\\A\\B", "COM2"),
           {SubClass(RegType::Binary, Bytes({1}))}}),
     {},
     {"COM2"},
     std::nullopt},
    // Written in reverse so that the order comes from the registry's enumeration, which
    // gives subkeys by name.
    {"DepthFirst",
     {},
     Join({Device("\\D", "COM2"),
           Device("\\A\\B\\C", "COM9"),
           Device("\\A\\Z", "COM5"),
           {SubClass(RegType::Binary, Bytes({1}))}}),
     {},
     {"COM9", "COM5", "COM2"},
     std::nullopt},
    {"DuplicateInAnyCaseNotAddedAgain",
     {},
     Join({Device("\\A", "COM3"),
           Device("\\B", "com3"),
           Device("\\C", "com4"),
           {SubClass(RegType::Binary, Bytes({1}))}}),
     {"COM4"},
     {"COM4", "COM3"},
     std::nullopt},
    {"EmptyPortNameAddedOnce",
     {},
     Join({Device("\\A", ""), Device("\\B", ""), {SubClass(RegType::Binary, Bytes({1}))}}),
     {},
     {""},
     std::nullopt},
    {"ErrorKeepsEarlierNames",
     {},
     Join({Device("\\A", "COM1"),
           Device("\\B", "COM2", "KxrTestPorts\\0001"),
           Device("\\C", "COM3"),
           {SubClass(RegType::Binary, Bytes({1}))},
           {SubClass(RegType::Dword, Bytes({1, 0, 0, 0}), "KxrTestPorts\\0001")}}),
     {},
     {"COM1"},
     kInvalidSubClass},
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

class TreeTable : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeTable, WalksTheTree) {
    const TreeCase& c = GetParam();
    auto fixture = MakeRegistryFixture();
    // Enumeration keys and class keys are filled together, because the walk follows each Driver
    // text from the first tree into the second.
    Fill(*fixture, c.keys, c.values);

    TRegistry registry(fixture->Backend());
    Outcome out = Collect(c.before, [&](TStringList& list) {
        ListPortsFromEnumTree(registry, list, fixture->EnumRoot());
    });
    // Comparing the optionals covers both directions: an error that was not expected, and an
    // expected one that did not come or had another message.
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(out.entries, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeTable, testing::ValuesIn(kTreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- TRegistry value reads ----

enum class Read { String, Binary1, Binary4, Type };

// One stored value and one read of it. Where an error is expected, the expected text is not looked
// at.
struct ReadCase {
    const char* name;
    std::uint32_t type; // RegType::None with `missing` for no value at all
    bool missing;
    std::string data;
    // Binary1 and Binary4 make the same call with a buffer size of 1 or 4, so a value can be tried
    // against a buffer that is too small, exact or too large.
    Read read;
    std::string expected; // the text read, the bytes read, or the data type as a number
    std::optional<std::string> error;
};

// Every read asks for "V": the value is stored as "v", and the message names it as asked.
const std::string kInvalid = "Invalid data type for 'V'";

// ReadString takes REG_SZ and REG_EXPAND_SZ, leaving "%X%" unexpanded, and stops at the first
// zero: AB, zero, CD, zero gives AB. ReadBinaryData takes Binary and None when the data fits the
// buffer; a dword raises although its 4 bytes would fit Binary4, so there it is the type that
// counts. A missing value is no error for any read: it gives an empty string, 0 bytes or
// rdUnknown, the last being the answer for type 7 as well.
const ReadCase kReadCases[] = {
    {"StringTerminated", RegType::Sz, false, Sz("COM1"), Read::String, "COM1", std::nullopt},
    {"StringUnterminated", RegType::Sz, false, "COM1", Read::String, "COM1", std::nullopt},
    {"StringCutAtZero", RegType::Sz, false, Sz("AB") + Sz("CD"), Read::String, "AB", std::nullopt},
    {"StringEmpty", RegType::Sz, false, "", Read::String, "", std::nullopt},
    {"StringMissing", RegType::None, true, "", Read::String, "", std::nullopt},
    {"StringFromExpand", RegType::ExpandSz, false, Sz("%X%"), Read::String, "%X%", std::nullopt},
    {"StringFromDword", RegType::Dword, false, Bytes({1, 0, 0, 0}), Read::String, "", kInvalid},
    {"StringFromBinary", RegType::Binary, false, "ab", Read::String, "", kInvalid},
    {"BinaryOneByte", RegType::Binary, false, Bytes({7}), Read::Binary1, Bytes({7}), std::nullopt},
    {"BinaryEmpty", RegType::Binary, false, "", Read::Binary1, "", std::nullopt},
    {"BinaryMissing", RegType::None, true, "", Read::Binary1, "", std::nullopt},
    {"BinaryShorterThanBuffer", RegType::Binary, false, "ab", Read::Binary4, "ab", std::nullopt},
    {"BinaryLongerThanBuffer", RegType::Binary, false, "ab", Read::Binary1, "", kInvalid},
    {"BinaryFromString", RegType::Sz, false, "a", Read::Binary1, "", kInvalid},
    {"BinaryFromExpand", RegType::ExpandSz, false, "a", Read::Binary1, "", kInvalid},
    {"BinaryFromDword", RegType::Dword, false, Bytes({1, 0, 0, 0}), Read::Binary4, "", kInvalid},
    {"BinaryFromNone", RegType::None, false, Bytes({1}), Read::Binary1, Bytes({1}), std::nullopt},
    {"TypeString", RegType::Sz, false, Sz("a"), Read::Type, std::to_string(rdString), std::nullopt},
    {"TypeExpand", RegType::ExpandSz, false, Sz("a"), Read::Type, std::to_string(rdExpandString),
     std::nullopt},
    {"TypeDword", RegType::Dword, false, Bytes({1, 0, 0, 0}), Read::Type, std::to_string(rdInteger),
     std::nullopt},
    {"TypeBinary", RegType::Binary, false, "a", Read::Type, std::to_string(rdBinary), std::nullopt},
    {"TypeMultiString", 7, false, Sz("a") + Sz(""), Read::Type, std::to_string(rdUnknown),
     std::nullopt},
    {"TypeMissing", RegType::None, true, "", Read::Type, std::to_string(rdUnknown), std::nullopt},
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, ReadsAsTheTypeAllows) {
    const ReadCase& c = GetParam();
    auto fixture = MakeRegistryFixture();
    const std::string key = fixture->EnumRoot() + "\\Values";
    fixture->AddKey(key);
    if (!c.missing)
        fixture->SetValue(key, "v", c.type, c.data);
    // A neighbour keeps the key from being empty, so the missing cases show that a read goes by
    // name and does not pick up another value.
    fixture->SetValue(key, "other", RegType::Sz, Sz("x"));

    TRegistry registry(fixture->Backend());
    // The reads below work on the current key, so the test stops here if there is none.
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));
    std::string got;
    std::optional<std::string> error;
    try {
        switch (c.read) {
        case Read::String:
            got = registry.ReadString("V");
            break;
        case Read::Binary1:
        case Read::Binary4: {
            // The filler makes a wrong count visible. For "ab" read into 4 bytes the count must be
            // 2 and the result "ab"; a count of 4 would bring question marks into it.
            char buffer[4] = {'?', '?', '?', '?'};
            int n = registry.ReadBinaryData("V", buffer, c.read == Read::Binary1 ? 1 : 4);
            // The length comes from the returned count, not from a terminating zero, since binary
            // data may contain zeros.
            got.assign(buffer, static_cast<std::size_t>(n));
            break;
        }
        case Read::Type:
            got = std::to_string(registry.GetDataType("V"));
            break;
        }
    } catch (const ERegistryException& e) {
        error = e.Message();
    }
    EXPECT_EQ(error, c.error);
    // A read that raised has assigned nothing to got, so there is a result to compare only without
    // an error.
    if (!c.error) {
        EXPECT_EQ(got, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadTable, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- TRegistry keys ----

class RegistryKeys : public testing::Test {
protected:
    // The name B exists twice, under A and at the top, with a different text in each, so reading
    // "b" tells which of the two was opened. C has neither values nor subkeys and stands for the
    // empty key.
    void SetUp() override {
        fixture = MakeRegistryFixture();
        root = fixture->EnumRoot();
        fixture->SetValue(root + "\\A", "a", RegType::Sz, Sz("in A"));
        fixture->SetValue(root + "\\A\\B", "b", RegType::Sz, Sz("in B"));
        fixture->SetValue(root + "\\B", "b", RegType::Sz, Sz("in top B"));
        fixture->AddKey(root + "\\A\\C");
    }
    std::unique_ptr<RegistryFixture> fixture;
    std::string root;
};

TEST_F(RegistryKeys, RelativePathOpensFromTheCurrentKey) {
    TRegistry registry(fixture->Backend());
    ASSERT_TRUE(registry.OpenKeyReadOnly(root + "\\A"));
    // Without a leading "\" the path starts from the current key, A, and so reaches A\B. Had it
    // started from the root of the tree, the text would be "in top B".
    ASSERT_TRUE(registry.OpenKeyReadOnly("B"));
    EXPECT_EQ(registry.ReadString("b"), "in B");
}

TEST_F(RegistryKeys, AbsolutePathOpensFromTheRootWhateverIsCurrent) {
    TRegistry registry(fixture->Backend());
    ASSERT_TRUE(registry.OpenKeyReadOnly(root + "\\A"));
    // The leading "\" makes the path ignore A, which is still current at this point.
    ASSERT_TRUE(registry.OpenKeyReadOnly(root + "\\B"));
    EXPECT_EQ(registry.ReadString("b"), "in top B");
}

TEST_F(RegistryKeys, FailedOpenKeepsTheCurrentKey) {
    TRegistry registry(fixture->Backend());
    ASSERT_TRUE(registry.OpenKeyReadOnly(root + "\\A"));
    // Both kinds of path are tried, because a failed open must not close or replace the current
    // key in either. The read of "a" afterwards succeeds only if A is still open.
    EXPECT_FALSE(registry.OpenKeyReadOnly(root + "\\Nowhere"));
    EXPECT_FALSE(registry.OpenKeyReadOnly("Nowhere"));
    EXPECT_EQ(registry.ReadString("a"), "in A");
}

TEST_F(RegistryKeys, KeyNamesMatchInAnyCase) {
    TRegistry registry(fixture->Backend());
    std::string upper = root;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_TRUE(registry.OpenKeyReadOnly(upper + "\\a\\b"));
    EXPECT_EQ(registry.ReadString("b"), "in B");
}

TEST_F(RegistryKeys, NamesAndSubkeys) {
    TRegistry registry(fixture->Backend());
    TStringList names;
    // This entry must be gone after the first call: GetKeyNames and GetValueNames replace what the
    // list holds, unlike the port list functions, which add to it.
    names.Add("stale");
    ASSERT_TRUE(registry.OpenKeyReadOnly(root + "\\A"));
    EXPECT_TRUE(registry.HasSubKeys());
    registry.GetKeyNames(names);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(Entries(names), (std::vector<std::string>{"B", "C"}));
    registry.GetValueNames(names);
    EXPECT_EQ(Entries(names), (std::vector<std::string>{"a"}));

    ASSERT_TRUE(registry.OpenKeyReadOnly("C"));
    EXPECT_FALSE(registry.HasSubKeys());
    registry.GetValueNames(names);
    // The list still held "a" from the call before, so a count of 0 shows that a key without
    // values clears it too.
    EXPECT_EQ(names.Count(), 0);
}

} // namespace
