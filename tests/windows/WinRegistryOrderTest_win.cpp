// TRegistry on the real registry gives names in the registry's own enumeration order, whatever
// that is: Wine sorts values by name, Windows keeps the order they were created in. Neither is
// reordered on the way.
#include "ListEntries.h"
#include "WinRegistryFixture_win.h"

#include <kxr/Registry.h>
#include <kxr/StringList.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

using namespace kxr;

namespace {

// The names as the plain enumeration calls give them, index 0 upward.
std::vector<std::string> RawNames(const std::string& path, bool values) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.substr(1).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD length = sizeof name;
        const LONG result =
            values ? RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr)
                   : RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

// Created out of order, with names whose order differs between folding to upper and to lower
// case ("_" and "[" lie between "Z" and "a").
const char* const kNames[] = {"\\Device\\Serial2", "b",  "_x", "A", "Zx", "[x",
                              "\\Device\\Serial0", "a b"};

TEST(WinRegistryOrder, ValueNamesInEnumerationOrder) {
    WinRegistryFixture fixture;
    const std::string key = fixture.DeviceMapPath();
    for (const char* name : kNames)
        fixture.SetValue(key, name, 1, std::string("x", 2));

    TRegistry registry(fixture.Backend());
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));
    TStringList names;
    registry.GetValueNames(names);
    const std::vector<std::string> raw = RawNames(key, true);
    EXPECT_EQ(raw.size(), std::size(kNames));
    EXPECT_EQ(Entries(names), raw);
}

TEST(WinRegistryOrder, KeyNamesInEnumerationOrder) {
    WinRegistryFixture fixture;
    const std::string key = fixture.EnumRoot();
    for (const char* name : kNames) {
        std::string sub = name;
        // A key name cannot hold "\".
        std::erase(sub, '\\');
        fixture.AddKey(key + "\\" + sub);
    }

    TRegistry registry(fixture.Backend());
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));
    TStringList names;
    registry.GetKeyNames(names);
    const std::vector<std::string> raw = RawNames(key, false);
    EXPECT_EQ(raw.size(), std::size(kNames));
    EXPECT_EQ(Entries(names), raw);
}

} // namespace
