// kxr-check as `cmake --install` puts it in place, run against the keyboard emulator.
#include "CheckWorld.h"
#include "ScratchFolder.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class CheckInstalled : public CheckWorld {
protected:
    ScratchFolder scratch_{"kxr-install"};
    // Refers into scratch_, so it has to be declared after it.
    const std::string& prefix_ = scratch_.Path();
};

TEST_F(CheckInstalled, ChecksTheKeyboardFromItsInstalledPlace) {
    // Installs from the build folder into the scratch folder, so the machine's own installation
    // stays untouched.
    ChildProcess install(KXR_CMAKE_COMMAND, {"--install", KXR_BUILD_DIR, "--prefix", prefix_});
    ASSERT_EQ(install.WaitForExit(120s), 0) << install.Output();
    const fs::path installed = fs::path(prefix_) / "bin" / "kxr-check";
    ASSERT_TRUE(fs::is_regular_file(installed));

    Sim(1);
    // The expected serial number is the one the emulator reports when started without --serial. A
    // passing check adds no line to the report.
    const Run run = RunProgram(installed.string(), {"--expect", "serial=SIM00001", "Led+Al"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, IdentityReport(1) + "[Led+Al] -> [Ok]\n") << run;
    EXPECT_EQ(run.err, "Testing COM1...\n") << run;
}

} // namespace
