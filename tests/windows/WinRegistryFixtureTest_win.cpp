// The real-registry fixture must leave the registry as it found it: it writes into
// HKEY_LOCAL_MACHINE, also under the real driver class prefix.
#include "WinRegistryFixture_win.h"

#include "CommPortList.h"

#include <gtest/gtest.h>

namespace {

TEST(WinRegistryFixture, RemovesEveryKeyItCreatedAndNothingElse) {
    // The constant ends in a separator, which is cut off to name the key itself.
    const std::string classRoot = kClassRoot.substr(0, kClassRoot.size() - 1);
    const std::string classKey = kClassRoot + "KxrTestPorts\\0000";
    // Must be read before the fixture exists, since writing classKey may create the class root
    // too.
    const bool classRootExisted = WinRegistryFixture::KeyExists(classRoot);
    // The fixture would take a leftover key for one that was there before and not remove it.
    ASSERT_FALSE(WinRegistryFixture::KeyExists(classKey)) << "left over from an earlier run";
    ASSERT_TRUE(WinRegistryFixture::KeyExists("\\Software"));

    std::string scratch;
    {
        // The inner block ends the fixture's life, so the checks after it see the registry once
        // the destructor has run.
        WinRegistryFixture fixture;
        scratch = fixture.ScratchPath();
        // Type 1 is REG_SZ; the length 6 takes in the terminating null after the five letters.
        fixture.SetValue(fixture.EnumRoot() + "\\Serial\\0", "Class", 1, std::string("Ports", 6));
        fixture.SetValue(classKey, "PortSubClass", 3, std::string(1, '\1'));
        fixture.AddKey(fixture.DeviceMapPath());
        // Written as "Serial", looked up as "SERIAL": registry key names ignore case.
        EXPECT_TRUE(WinRegistryFixture::KeyExists(fixture.EnumRoot() + "\\SERIAL\\0"));
        EXPECT_TRUE(WinRegistryFixture::KeyExists(classKey));
        EXPECT_TRUE(WinRegistryFixture::KeyExists(fixture.DeviceMapPath()));
    }

    EXPECT_FALSE(WinRegistryFixture::KeyExists(scratch));
    EXPECT_FALSE(WinRegistryFixture::KeyExists(kClassRoot + "KxrTestPorts"));
    EXPECT_EQ(WinRegistryFixture::KeyExists(classRoot), classRootExisted);
    EXPECT_TRUE(WinRegistryFixture::KeyExists("\\Software"));
    EXPECT_TRUE(WinRegistryFixture::KeyExists("\\System\\CurrentControlSet\\Services"));
}

TEST(WinRegistryFixture, RecordsOnlyTheTopmostNewKeyOfAPath) {
    WinRegistryFixture fixture;
    // The constructor has already recorded the scratch key, so the test compares against this
    // count, not zero.
    const std::size_t before = fixture.CreatedKeys().size();
    fixture.AddKey(fixture.ScratchPath() + "\\a\\b\\c");
    fixture.AddKey(fixture.ScratchPath() + "\\a\\b\\d");
    // Both lie under the scratch key, which the fixture made itself.
    EXPECT_EQ(fixture.CreatedKeys().size(), before);
    fixture.AddKey(kClassRoot + "KxrTestPorts\\0001\\Deeper");
    ASSERT_EQ(fixture.CreatedKeys().size(), before + 1);
    // Which key is topmost depends on the machine: KxrTestPorts where the class root was already
    // there, the class root itself where it was missing.
    EXPECT_TRUE(fixture.CreatedKeys().back() == kClassRoot + "KxrTestPorts" ||
                fixture.CreatedKeys().back() == kClassRoot.substr(0, kClassRoot.size() - 1))
        << fixture.CreatedKeys().back();
}

} // namespace
