// The run script as a user starts it: the emulator first, then the console, which finds it;
// closing the console stops the emulator, which takes its link away.
#include "ChildProcess.h"
#include "E2eEnvironment.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string BinFolder() {
    return fs::path(E2eEnvironment::SimBinary()).parent_path().string();
}

TEST(RunConsoleScript, WithoutADisplaySaysSoInOneLineAndFails) {
    E2eEnvironment env;
    ChildProcess::Env vars = env.Env();
    vars["DISPLAY"] = "";
    vars["WAYLAND_DISPLAY"] = "";
    ChildProcess script("/bin/bash", {E2eEnvironment::RunScript(), BinFolder()}, vars);
    int code = script.WaitForExit(20s);
    script.Gather(100ms);
    EXPECT_GT(code, 0);
    std::string out = script.Output();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out; // exactly one line
    EXPECT_NE(out.find("no display"), std::string::npos) << out;
    EXPECT_NE(out.find("xvfb-run"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(env.LinksFolder())); // no emulator was started
}

TEST(RunConsoleScript, StartsEmulatorAndConsoleAndClosingTheConsoleStopsTheEmulator) {
    if (!fs::exists(E2eEnvironment::ConsoleBinary()))
        GTEST_SKIP() << "the console binary " << E2eEnvironment::ConsoleBinary() << " is not built";
    E2eEnvironment env;
    ChildProcess::Env vars = env.Env();
    // The script only asks whether a display is there; the console itself draws offscreen.
    vars["DISPLAY"] = ":kxr-test";
    ChildProcess script("/bin/bash", {E2eEnvironment::RunScript(), BinFolder()}, vars);

    ASSERT_TRUE(script.WaitForOutput("keyboard on COM1", 20s)) << script.Output();
    std::smatch m;
    std::string out = script.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("keyboard on COM1 \\(([^,]+),")));
    std::string device = m[1];
    // The emulator's report comes through the script: the console's probe and its answer.
    ASSERT_TRUE(script.WaitForOutput("tx [Ready]", 20s)) << script.Output();

    pid_t consolePid = -1, simPid = -1;
    for (pid_t child : ChildProcess::ChildrenOf(script.Pid())) {
        if (ChildProcess::CommandName(child) == "kxr-vcom-test")
            consolePid = child;
        if (ChildProcess::CommandName(child) == "kxr-sim")
            simPid = child;
    }
    ASSERT_GT(consolePid, 0);
    ASSERT_GT(simPid, 0);
    EXPECT_TRUE(fs::exists(fs::symlink_status(env.LinksFolder() + "/com1")));

    // The console keeps the emulator's port open as its device link.
    auto holds = [&] {
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(consolePid) + "/fd"))
            if (std::error_code ec; fs::read_symlink(fd.path(), ec).string() == device)
                return true;
        return false;
    };
    bool held = false;
    for (int i = 0; i < 100 && !(held = holds()); ++i)
        script.Gather(50ms);
    EXPECT_TRUE(held);

    // Closing the console ends the script, and the emulator with it, link and all.
    ASSERT_EQ(::kill(consolePid, SIGTERM), 0);
    EXPECT_GE(script.WaitForExit(20s), 0) << script.Output();
    script.Gather(200ms);
    EXPECT_NE(script.Output().find("COM1 removed"), std::string::npos) << script.Output();
    EXPECT_FALSE(fs::exists(fs::symlink_status(env.LinksFolder() + "/com1")));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(simPid)));
}

} // namespace
