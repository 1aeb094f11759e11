/*
 * Checks a registry held in memory that stands in for a real one. Each test fills it through
 * MemoryRegistry, then reads it back through keys opened from the root, so what is tested is the
 * behaviour a reader sees: order, buffer sizes, failures and the count of open keys.
 */
#include <kxr/MemoryRegistry.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kxr;

namespace {

// Asks for index 0, 1, 2 and so on until the call returns false, which marks the end.
std::vector<std::string> SubKeys(RegistryKey& key) {
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t i = 0; key.EnumKeyName(i, name); ++i)
        names.push_back(name);
    return names;
}

std::vector<std::string> Values(RegistryKey& key) {
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t i = 0; key.EnumValueName(i, name); ++i)
        names.push_back(name);
    return names;
}

TEST(MemoryRegistry, SubkeysComeInNameOrderValuesInTheOrderSet) {
    MemoryRegistry registry;
    for (const char* k : {"b", "A_", "AB", "a"})
        registry.AddKey(std::string("\\top\\") + k);
    registry.SetValue("top", "z", RegType::Sz, "1");
    registry.SetValue("top", "Y", RegType::Sz, "2");
    // Replaces the data and type of "z" but keeps its place and its first spelling, so two values
    // remain.
    registry.SetValue("top", "Z", RegType::Dword, "3333"); // same value, other case
    auto top = registry.OpenRoot(RegRoot::LocalMachine)->OpenSubKey("TOP");
    ASSERT_TRUE(top);
    // As the real registry, upper-cased: "_" sorts after the letters.
    EXPECT_EQ(SubKeys(*top), (std::vector<std::string>{"a", "AB", "A_", "b"}));
    EXPECT_EQ(Values(*top), (std::vector<std::string>{"z", "Y"}));

    std::uint32_t type = 0, size = 0;
    // With no buffer the call gives only the type and length, here the 4 bytes of "3333".
    ASSERT_EQ(top->QueryValue("z", type, size, nullptr), RegStatus::Ok);
    EXPECT_EQ(type, RegType::Dword);
    EXPECT_EQ(size, 4u);
}

TEST(MemoryRegistry, SmallBufferGivesMoreDataAndTheLength) {
    MemoryRegistry registry;
    registry.SetValue("k", "v", RegType::Binary, "abc");
    auto key = registry.OpenRoot(RegRoot::LocalMachine)->OpenSubKey("k");
    char buffer[2];
    // Holds the room on the way in and the needed length on the way out: 2 goes in, 3 comes back.
    std::uint32_t type = 0, size = sizeof buffer;
    EXPECT_EQ(key->QueryValue("v", type, size, buffer), RegStatus::MoreData);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(key->QueryValue("w", type, size, buffer), RegStatus::NotFound);
}

TEST(MemoryRegistry, RemovedKeyFailsEveryCallOfAnOpenKey) {
    MemoryRegistry registry;
    registry.SetValue("a\\b", "v", RegType::Sz, "x");
    registry.AddKey("a\\b\\c");
    auto key = registry.OpenRoot(RegRoot::LocalMachine)->OpenSubKey("a\\b");
    ASSERT_TRUE(key);
    // Removes the key while it is open, by a name in other case. The open key object stays, but
    // each call on it now fails, even for the subkey that was there.
    registry.RemoveKey("A\\B");
    RegKeyInfo info;
    std::uint32_t type = 0, size = 0;
    std::string name;
    EXPECT_FALSE(key->QueryInfo(info));
    EXPECT_FALSE(key->EnumValueName(0, name));
    EXPECT_FALSE(key->EnumKeyName(0, name));
    EXPECT_EQ(key->QueryValue("v", type, size, nullptr), RegStatus::Failed);
    EXPECT_FALSE(key->OpenSubKey("c"));
}

TEST(MemoryRegistry, FailedDataReadsLeaveTheTypeReadable) {
    MemoryRegistry registry;
    registry.SetValue("k", "v", RegType::Sz, "COM1");
    registry.FailDataReads("k", "V");
    auto key = registry.OpenRoot(RegRoot::LocalMachine)->OpenSubKey("k");
    char buffer[8];
    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(key->QueryValue("v", type, size, nullptr), RegStatus::Ok);
    EXPECT_EQ(type, RegType::Sz);
    // The call before wrote the data's length here, so the room has to be set again.
    size = sizeof buffer;
    EXPECT_EQ(key->QueryValue("v", type, size, buffer), RegStatus::Failed);
}

TEST(MemoryRegistry, CountsOpenKeys) {
    MemoryRegistry registry;
    registry.AddKey("k");
    {
        auto root = registry.OpenRoot(RegRoot::LocalMachine);
        auto key = root->OpenSubKey("k");
        // The root counts as an open key as well, which makes two; the failed open below adds
        // none.
        EXPECT_EQ(registry.OpenKeys(), 2);
        EXPECT_FALSE(root->OpenSubKey("missing"));
        EXPECT_EQ(registry.OpenKeys(), 2);
    }
    // Both keys went out of scope with the block, and that alone closes them.
    EXPECT_EQ(registry.OpenKeys(), 0);
}

} // namespace
