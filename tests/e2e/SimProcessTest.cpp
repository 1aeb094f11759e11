// The kxr-sim program as a user runs it: its COM number, its link, and how it ends.
#include "ChildProcess.h"
#include "E2eEnvironment.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The name ends up in the test's own name, so it may hold only letters, digits and underscores, as
// googletest demands.
struct SignalCase {
    const char* name;
    int signal;
};

// googletest finds this overload through the argument's type and prints the case's name in a
// failure instead of the struct's raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class SimEndsOnSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(SimEndsOnSignal, AndRemovesItsLink) {
    E2eEnvironment env;
    ChildProcess sim(E2eEnvironment::SimBinary(), {}, env.Env());
    // The signal waits for this report, so that there is a running emulator with a link to remove.
    ASSERT_TRUE(sim.WaitForOutput("keyboard on COM1", 10s)) << sim.Output();
    std::string link = env.LinksFolder() + "/com1";
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    ASSERT_EQ(::kill(sim.Pid(), GetParam().signal), 0);
    // Status 0 means the emulator ended by its own exit; the signal's default action would have
    // killed it.
    EXPECT_EQ(sim.WaitForExit(10s), 0) << sim.Output();
    // symlink_status looks at the link itself. Following it would make a link left behind, whose
    // port is gone, look removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

INSTANTIATE_TEST_SUITE_P(Signals, SimEndsOnSignal,
                         testing::Values(SignalCase{"ctrl_c", SIGINT},
                                         SignalCase{"sigterm", SIGTERM},
                                         SignalCase{"hangup", SIGHUP}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SimProgram, TakesTheNextNumberAfterALiveLink) {
    E2eEnvironment env;
    // /dev/null exists on any Linux system, so this link counts as live and number 1 as taken,
    // here with the name in capitals.
    env.Link("COM1", "/dev/null");
    ChildProcess sim(E2eEnvironment::SimBinary(), {}, env.Env());
    EXPECT_TRUE(sim.WaitForOutput("keyboard on COM2", 10s)) << sim.Output();
    EXPECT_EQ(fs::read_symlink(env.LinksFolder() + "/COM1").string(), "/dev/null");
}

TEST(SimProgram, TakesOverALinkThatLeadsNowhere) {
    E2eEnvironment env;
    // Nothing creates this target in the test's own folder, so the link dangles and number 1 is
    // free to take.
    env.Link("com1", env.RuntimeDir() + "/gone");
    ChildProcess sim(E2eEnvironment::SimBinary(), {}, env.Env());
    ASSERT_TRUE(sim.WaitForOutput("keyboard on COM1", 10s)) << sim.Output();
    // is_character_file follows the link, so it holds only if com1 now leads to a real device.
    EXPECT_TRUE(fs::is_character_file(env.LinksFolder() + "/com1"));
}

TEST(SimProgram, RefusesANumberInUseAndLeavesItsLink) {
    E2eEnvironment env;
    env.Link("com3", "/dev/null");
    ChildProcess sim(E2eEnvironment::SimBinary(), {"--com", "3"}, env.Env());
    // A number in use ends with status 1, a wrong option with 2.
    EXPECT_EQ(sim.WaitForExit(10s), 1);
    sim.Gather(100ms);
    EXPECT_NE(sim.Output().find("COM3 is taken"), std::string::npos) << sim.Output();
    EXPECT_EQ(fs::read_symlink(env.LinksFolder() + "/com3").string(), "/dev/null");
}

TEST(SimProgram, RefusesAnUnknownOption) {
    E2eEnvironment env;
    ChildProcess sim(E2eEnvironment::SimBinary(), {"--fast"}, env.Env());
    EXPECT_EQ(sim.WaitForExit(10s), 2);
    sim.Gather(100ms);
    EXPECT_NE(sim.Output().find("unknown option '--fast'"), std::string::npos) << sim.Output();
    // An empty folder shows that the option was refused with no link left behind.
    EXPECT_TRUE(fs::is_empty(env.LinksFolder()));
}

TEST(SimProgram, HelpListsTheOptions) {
    E2eEnvironment env;
    ChildProcess sim(E2eEnvironment::SimBinary(), {"--help"}, env.Env());
    EXPECT_EQ(sim.WaitForExit(10s), 0);
    sim.Gather(100ms);
    EXPECT_NE(sim.Output().find("--control-bytes"), std::string::npos) << sim.Output();
    EXPECT_TRUE(fs::is_empty(env.LinksFolder()));
}

} // namespace
