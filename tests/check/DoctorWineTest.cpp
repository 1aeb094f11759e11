// kxr-check --doctor on Windows, under Wine: the COM numbers Windows gave USB devices (Wine's
// registry has none), each port with whether it opens now, and the keyboard's search. The ports are those that ./dev test-windows maps (KXR_FREE_COM
// always opens; KXR_UNMAPPED_COM leads nowhere); no keyboard answers on them.
#include "Doctor.h"
#include "DoctorReport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::optional<int> Number(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? std::optional<int>(std::atoi(value)) : std::nullopt;
}

DoctorResult RunOn(int port) {
    CheckOptions options;
    options.doctor = true;
    options.port = port;
    std::ostringstream progress;
    const DoctorResult result = Doctor(options, progress).Run();
    EXPECT_EQ(progress.str(), "Testing COM" + std::to_string(port) + "...\n");
    return result;
}

TEST(DoctorUnderWine, APortThatOpensIsFreeAndTheKeyboardIsMissed) {
    const std::optional<int> free = Number("KXR_FREE_COM");
    if (!free)
        GTEST_SKIP() << "KXR_FREE_COM is not set: ./dev test-windows maps that port";
    const DoctorResult result = RunOn(*free);
    const std::string com = "COM" + std::to_string(*free);
    EXPECT_EQ(DoctorReport::Text(result),
              "ok    COM numbers: no USB device has been given more than 4 COM numbers\n"
              "ok    " +
                  com +
                  ": free\n"
                  "FAIL  keyboard: none answered\n"
                  "      fix: plug it in; the lines above tell what keeps a port from it\n"
                  "\n3 checks, 1 problem.\n");
    ASSERT_EQ(result.ports.size(), 1u);
    EXPECT_TRUE(result.ports[0].free);
    EXPECT_EQ(result.ports[0].holder, std::nullopt);
    EXPECT_EQ(result.rule, std::nullopt);
    EXPECT_EQ(result.ExitStatus(), DoctorResult::Problems);
}

TEST(DoctorUnderWine, APortThatLeadsNowhereFailsWithWhatToDo) {
    const std::optional<int> unmapped = Number("KXR_UNMAPPED_COM");
    if (!unmapped)
        GTEST_SKIP() << "KXR_UNMAPPED_COM is not set: ./dev test-windows leaves that port out";
    const DoctorResult result = RunOn(*unmapped);
    ASSERT_EQ(result.findings.size(), 3u);
    EXPECT_EQ(result.findings[0].topic, "COM numbers");
    EXPECT_TRUE(result.findings[0].ok);
    EXPECT_EQ(result.findings[1].topic, "COM" + std::to_string(*unmapped));
    EXPECT_FALSE(result.findings[1].ok);
    EXPECT_EQ(result.findings[1].text, "no such device");
    EXPECT_EQ(result.findings[1].fix, "nothing answers to it now: plug the device in");
    EXPECT_FALSE(result.ports[0].free);
}

} // namespace
