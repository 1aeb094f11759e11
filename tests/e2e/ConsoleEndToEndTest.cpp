// The console binary and the keyboard emulator, each in its own process, over pseudo-terminals
// linked in a temporary links folder: COM1 is a port that never answers, COM2 the emulator,
// COM3 another silent port. The console's window cannot be read from outside, so its verdict
// is read from the line: a console that took COM2 holds it open and never writes to COM3; one
// that passed COM2 over goes on to probe COM3.
#include "ChildProcess.h"
#include "E2eEnvironment.h"
#include "Pty.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProbe = "[Status?]";

struct SimCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const SimCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const testing::TestParamInfo<SimCase>& info) {
    return info.param.name;
}

class ConsoleAgainstEmulator : public testing::TestWithParam<SimCase> {
protected:
    void SetUp() override {
        if (!fs::exists(E2eEnvironment::ConsoleBinary()))
            GTEST_SKIP() << "the console binary " << E2eEnvironment::ConsoleBinary()
                         << " is not built";
        env_.Link("com1", before_.SlavePath());
        env_.Link("com3", after_.SlavePath());

        std::vector<std::string> args{"--com", "2"};
        args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
        sim_ = std::make_unique<ChildProcess>(E2eEnvironment::SimBinary(), args, env_.Env());
        ASSERT_TRUE(sim_->WaitForOutput("keyboard on COM2", 10s)) << sim_->Output();
        simDevice_ = fs::read_symlink(env_.LinksFolder() + "/com2").string();

        console_ = std::make_unique<ChildProcess>(E2eEnvironment::ConsoleBinary(),
                                                  std::vector<std::string>{}, env_.Env());
    }

    void TearDown() override {
        // With no keyboard found the console waits in its message box: end it here.
        if (console_)
            console_->Terminate();
        if (sim_)
            sim_->Terminate();
    }

    bool ConsoleHoldsSim(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!console_->HoldsOpen(simDevice_)) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            console_->Gather(50ms);
        }
        return true;
    }

    E2eEnvironment env_;
    Pty before_; // COM1: opens, never answers
    Pty after_;  // COM3: sorts after the emulator
    std::unique_ptr<ChildProcess> sim_;
    std::unique_ptr<ChildProcess> console_;
    std::string simDevice_;
};

class ConsoleTakesEmulator : public ConsoleAgainstEmulator {};

TEST_P(ConsoleTakesEmulator, AfterTheSilentPortAndKeepsItOpen) {
    // The silent port sorts first and is probed first.
    EXPECT_EQ(before_.ReadAtLeast(kProbe.size(), 20s), kProbe);
    ASSERT_TRUE(sim_->WaitForOutput("rx [Status?]", 20s)) << sim_->Output();
    ASSERT_TRUE(sim_->WaitForOutput("tx ", 5s)) << sim_->Output();
    EXPECT_TRUE(ConsoleHoldsSim(5s)) << "the console does not hold " << simDevice_;

    // Found: the port after it is never tried, the emulator's port stays open, and the probe
    // was the only thing the console sent.
    EXPECT_EQ(after_.ReadFor(1500ms, 1500ms), "");
    EXPECT_TRUE(console_->HoldsOpen(simDevice_));
    EXPECT_FALSE(console_->HoldsOpen(before_.SlavePath()));
    EXPECT_TRUE(console_->Running()) << console_->Output();
    sim_->Gather(100ms);
    EXPECT_EQ(sim_->Count("rx [Status?]"), 1) << sim_->Output();
    EXPECT_EQ(sim_->Count("rx "), 1) << sim_->Output();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ConsoleTakesEmulator,
    testing::Values(SimCase{"plain", {}},
                    // Control bytes stand before the closing bracket: the reply test passes.
                    SimCase{"control_bytes", {"--control-bytes"}},
                    // Well inside the console's fixed 200 ms wait.
                    SimCase{"answer_after_50ms", {"--delay", "50"}}),
    CaseName);

class ConsolePassesOverEmulator : public ConsoleAgainstEmulator {};

TEST_P(ConsolePassesOverEmulator, AndProbesThePortAfterIt) {
    EXPECT_EQ(before_.ReadAtLeast(kProbe.size(), 20s), kProbe);
    // The console went on to COM3: it did not take the emulator.
    EXPECT_EQ(after_.ReadAtLeast(kProbe.size(), 20s), kProbe);
    EXPECT_FALSE(console_->HoldsOpen(simDevice_));
    sim_->Gather(100ms);
    EXPECT_EQ(sim_->Count("rx [Status?]"), 1) << sim_->Output();
    // The emulator did answer (except when silent), only in its faulty way.
    bool silent = GetParam().args == std::vector<std::string>{"--silent"};
    EXPECT_EQ(sim_->WaitForOutput("tx ", 3s), !silent) << sim_->Output();
}

// The console waits 200 ms; the late and split answers keep well clear of that.
INSTANTIATE_TEST_SUITE_P(Faults, ConsolePassesOverEmulator,
                         testing::Values(SimCase{"late", {"--delay", "600"}},
                                         SimCase{"split", {"--split", "600"}},
                                         SimCase{"crlf", {"--crlf"}},
                                         SimCase{"lower_case", {"--lower"}},
                                         SimCase{"silent", {"--silent"}}),
                         CaseName);

} // namespace
