#pragma once

#include "ChildProcess.h"
#include "E2eEnvironment.h"
#include "Pty.h"
#include "TimedKeyboard.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The world of an end-to-end test of kxr-check: a temporary links folder with ports in it
// (the keyboard emulator, scripted keyboards, silent lines) and the real program run in it,
// its standard output and error read apart.
class CheckWorld : public testing::Test {
public:
    struct Run {
        int status = -1; // -1: still running when the limit came (then it was ended)
        std::string out;
        std::string err;
    };

protected:
    static std::string CheckBinary() { return KXR_CHECK_BINARY; }

    // kxr-check with `args`, until it ends or `limit` passes.
    Run Check(const std::vector<std::string>& args,
              std::chrono::seconds limit = std::chrono::seconds(60)) {
        return RunProgram(CheckBinary(), args, limit);
    }
    Run RunProgram(const std::string& program, const std::vector<std::string>& args,
                   std::chrono::seconds limit = std::chrono::seconds(60)) {
        ChildProcess::Env env = env_.Env();
        env.insert(moreEnv_.begin(), moreEnv_.end());
        ChildProcess check(program, args, env, ChildProcess::Errors::Apart);
        Run run;
        run.status = check.WaitForExit(limit);
        if (run.status < 0)
            check.Terminate();
        check.Gather(std::chrono::seconds(10)); // to the end of what it wrote
        run.out = check.Output();
        run.err = check.ErrorOutput();
        return run;
    }

    // kxr-sim as COM `com`, once it says so.
    ChildProcess& Sim(int com, std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"--com", std::to_string(com)});
        sims_.push_back(
            std::make_unique<ChildProcess>(E2eEnvironment::SimBinary(), args, env_.Env()));
        ChildProcess& sim = *sims_.back();
        const std::string said = "keyboard on COM" + std::to_string(com) + " ";
        EXPECT_TRUE(sim.WaitForOutput(said, std::chrono::seconds(10))) << sim.Output();
        return sim;
    }
    // The device of the port that kxr-sim links as COM `com`.
    std::string SimDevice(int com) const {
        return std::filesystem::read_symlink(env_.LinksFolder() + "/com" + std::to_string(com))
            .string();
    }
    // A scripted keyboard on a pseudo-terminal linked as COM `com`.
    TimedKeyboard& Keyboard(int com, TimedKeyboard::Answers answers) {
        lines_.push_back(std::make_unique<Pty>());
        env_.Link("com" + std::to_string(com), lines_.back()->SlavePath());
        keyboards_.push_back(std::make_unique<TimedKeyboard>(*lines_.back(), std::move(answers)));
        return *keyboards_.back();
    }
    // A pseudo-terminal linked as COM `com`, whose other end the test plays itself.
    Pty& NewLine(int com) {
        lines_.push_back(std::make_unique<Pty>());
        env_.Link("com" + std::to_string(com), lines_.back()->SlavePath());
        return *lines_.back();
    }
    // A line that takes everything and never answers.
    TimedKeyboard& Silent(int com) { return Keyboard(com, {}); }
    Pty& Line(std::size_t index) { return *lines_.at(index); }

    E2eEnvironment env_;
    // Variables that the programs run by Check and RunProgram get besides env_'s.
    ChildProcess::Env moreEnv_;
    std::vector<std::unique_ptr<Pty>> lines_;
    // Stop before their lines close.
    std::vector<std::unique_ptr<TimedKeyboard>> keyboards_;
    std::vector<std::unique_ptr<ChildProcess>> sims_;
};

inline std::ostream& operator<<(std::ostream& os, const CheckWorld::Run& run) {
    return os << "\nstatus " << run.status << "\n--- stdout\n"
              << run.out << "--- stderr\n"
              << run.err << "---";
}

// The lines of a file kxr-check wrote (a record), without their line ends.
inline std::vector<std::string> Lines(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The whole of a file kxr-check wrote (a transcript, a JUnit file), as bytes.
inline std::string Contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What kxr-check prints for the emulator's keyboard on COM `com`, before the commands.
inline std::string IdentityReport(int com) {
    return "KXR found on COM" + std::to_string(com) +
           "\nModel: KXR38\nFirmware: 1.00\nDate: 2026-01-15\nSerial no.: SIM00001\n";
}

inline const std::string kNotFound =
    "KXR Virtual Com not found!\n"
    "If the keyboard is configured as a HID Joystick\n"
    "calibrate and test it in Control Panel/Game devices/KXR/Properties";
