// `cmake --install` of this build into a temporary prefix: the console, the command-line check
// and the emulator in bin/, each with its manual page, and the console's desktop entry, whose
// Exec names the installed console and whose Icon and AppStream metadata are installed beside it.
#include "ChildProcess.h"
#include "ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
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

    const std::string id = "org.kxr_console.VcomTest";
    fs::path desktop = fs::path(prefix_) / "share/applications" / (id + ".desktop");
    ASSERT_TRUE(fs::is_regular_file(desktop));
    auto entry = DesktopEntry(desktop);
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], "KXR Virtual Com Test");
    EXPECT_EQ(entry["Terminal"], "false");
    ASSERT_FALSE(entry["Exec"].empty());
    std::string program = entry["Exec"].substr(0, entry["Exec"].find(' '));
    EXPECT_TRUE(fs::is_regular_file(fs::path(prefix_) / "bin" / program)) << program;

    // The icon by the entry's name, in every size the Windows program carries.
    EXPECT_EQ(entry["Icon"], id);
    for (const char* size : {"16x16", "32x32", "48x48"}) {
        const fs::path icon =
            fs::path(prefix_) / "share/icons/hicolor" / size / "apps" / (id + ".png");
        EXPECT_TRUE(fs::is_regular_file(icon)) << icon;
    }
    // Software centres find the console by the same name.
    const fs::path metainfo = fs::path(prefix_) / "share/metainfo" / (id + ".metainfo.xml");
    ASSERT_TRUE(fs::is_regular_file(metainfo));
    std::ifstream in(metainfo);
    const std::string xml{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"),
              std::string::npos);

    for (const char* program : {"kxr-vcom-test", "kxr-check", "kxr-sim"}) {
        const fs::path page =
            fs::path(prefix_) / "share/man/man1" / (std::string(program) + ".1.gz");
        EXPECT_TRUE(fs::is_regular_file(page)) << page;
    }
}

} // namespace
