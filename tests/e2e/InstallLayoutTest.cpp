// `cmake --install` of this build into a temporary prefix: the console, the command-line check
// and the emulator in bin/, and the console's desktop entry, whose Exec names the installed
// console.
#include "ChildProcess.h"
#include "ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class InstallLayout : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(KXR_CONSOLE_BINARY))
            GTEST_SKIP() << "the console binary " << KXR_CONSOLE_BINARY << " is not built";
    }
    ScratchFolder scratch_{"kxr-install"};
    const std::string& prefix_ = scratch_.Path();
};

std::map<std::string, std::string> DesktopEntry(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    std::string line, group;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[')
            group = line;
        else if (auto eq = line.find('='); group == "[Desktop Entry]" && eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

TEST_F(InstallLayout, PutsTheProgramsInBinWithADesktopEntry) {
    ChildProcess install(KXR_CMAKE_COMMAND, {"--install", KXR_BUILD_DIR, "--prefix", prefix_});
    ASSERT_EQ(install.WaitForExit(120s), 0) << install.Output();

    for (const char* program : {"kxr-vcom-test", "kxr-check", "kxr-sim"}) {
        fs::path p = fs::path(prefix_) / "bin" / program;
        ASSERT_TRUE(fs::is_regular_file(p)) << p;
        EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
    }

    fs::path desktop = fs::path(prefix_) / "share/applications/kxr-vcom-test.desktop";
    ASSERT_TRUE(fs::is_regular_file(desktop));
    auto entry = DesktopEntry(desktop);
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], "KXR Virtual Com Test");
    EXPECT_EQ(entry["Terminal"], "false");
    ASSERT_FALSE(entry["Exec"].empty());
    std::string program = entry["Exec"].substr(0, entry["Exec"].find(' '));
    EXPECT_TRUE(fs::is_regular_file(fs::path(prefix_) / "bin" / program)) << program;
}

} // namespace
