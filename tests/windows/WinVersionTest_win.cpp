// The version query on the system itself, through the stand-in and straight from Windows.
#include "CommPortList.h"

#include <kxr/WinVersion.h>

#include <cstring>
#include <gtest/gtest.h>
#include <windows.h>

using namespace kxr;

namespace {

TEST(WinVersionWin, GivesWhatTheSystemGives) {
    ::OSVERSIONINFOA system{};
    system.dwOSVersionInfoSize = sizeof system;
    ASSERT_NE(::GetVersionExA(&system), 0);

    winapi::OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = 148;
    ASSERT_NE(winapi::GetVersionExA(&info), 0);
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(info.dwPlatformId, system.dwPlatformId);
    EXPECT_EQ(info.dwMajorVersion, system.dwMajorVersion);
    EXPECT_EQ(info.dwMinorVersion, system.dwMinorVersion);
    EXPECT_EQ(info.dwBuildNumber, system.dwBuildNumber);
    EXPECT_EQ(std::memcmp(info.szCSDVersion, system.szCSDVersion, sizeof info.szCSDVersion), 0);
}

TEST(WinVersionWin, RecordSizeIsTheSystemOne) {
    EXPECT_EQ(sizeof(::OSVERSIONINFOA), 148u);
    winapi::OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = 0;
    EXPECT_EQ(winapi::GetVersionExA(&info), 0) << "the system refuses a record of size 0";
}

// A 64-bit program runs on the NT family only, version 5 or later: the port list reads the
// device map there.
TEST(WinVersionWin, PlatformIsTheNtFamily) {
    winapi::OSVERSIONINFOA info;
    EXPECT_EQ(GetPlatformId(info), 2);
    EXPECT_GE(info.dwMajorVersion, 5u);
}

} // namespace
