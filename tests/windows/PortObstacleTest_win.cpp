// Whether a COM port can be opened now, and what the system knows of it, under Wine: the ports
// that ./dev test-windows maps (KXR_FREE_COM to the pseudo-terminal multiplexer, which always
// opens; the scratch ports to /dev/null, which opens but is no serial line; the third of
// KXR_LINE_COMS to a link that never exists; KXR_UNMAPPED_COM to nothing).
#include <kxr/ComDevicePath.h>
#include <kxr/PortDevice.h>
#include <kxr/PortProblem.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace kxr;

namespace {

using Reason = EAfComPortCoreError::Reason;

std::vector<int> Numbers(const char* variable) {
    std::vector<int> numbers;
    if (const char* value = std::getenv(variable)) {
        std::istringstream in(value);
        std::string word;
        while (in >> word)
            numbers.push_back(std::stoi(word.rfind("COM", 0) == 0 ? word.substr(3) : word));
    }
    return numbers;
}

TEST(PortObstacleUnderWine, APortThatOpensIsFree) {
    const std::vector<int> free = Numbers("KXR_FREE_COM");
    if (free.empty())
        GTEST_SKIP() << "KXR_FREE_COM is not set: ./dev test-windows maps that port";
    EXPECT_EQ(PortObstacle(free[0]), std::nullopt);
}

TEST(PortObstacleUnderWine, APortThatLeadsNowhereHasNoSuchDevice) {
    const std::vector<int> unmapped = Numbers("KXR_UNMAPPED_COM");
    const std::vector<int> lines = Numbers("KXR_LINE_COMS");
    if (unmapped.empty() || lines.size() < 3)
        GTEST_SKIP() << "KXR_UNMAPPED_COM and KXR_LINE_COMS are not set: ./dev test-windows "
                        "maps those ports";
    // Unmapped: the name opens nothing. Mapped to a path that is not there: the name opens and
    // the first serial call fails.
    for (const int number : {unmapped[0], lines[2]}) {
        const std::optional<EAfComPortCoreError> obstacle = PortObstacle(number);
        ASSERT_TRUE(obstacle) << number;
        EXPECT_EQ(obstacle->Why(), Reason::NoSuchDevice) << obstacle->Message();
        EXPECT_EQ(obstacle->Device(), *ComDevicePath(number));
        EXPECT_EQ(obstacle->Holder(), std::nullopt) << "Windows does not tell who";
    }
}

TEST(PortObstacleUnderWine, APortOnSomethingElseThanASerialLineIsToldWithTheSystemsWords) {
    const std::vector<int> scratch = Numbers("KXR_WINE_SCRATCH_PORTS");
    if (scratch.empty())
        GTEST_SKIP() << "KXR_WINE_SCRATCH_PORTS is not set: ./dev test-windows maps those ports";
    for (const int number : scratch) {
        const std::optional<EAfComPortCoreError> obstacle = PortObstacle(number);
        ASSERT_TRUE(obstacle) << number;
        EXPECT_EQ(obstacle->Why(), Reason::Other);
        EXPECT_NE(obstacle->Message().find("GetCommState"), std::string::npos)
            << obstacle->Message();
    }
}

TEST(PortObstacleUnderWine, SetupApiKnowsNothingOfWinesPorts) {
    // Wine maps COM ports from its registry, not from devices that SetupAPI enumerates: what
    // real Windows tells (a friendly name, a hardware id) is left empty, and the line for the
    // port is its number alone.
    std::vector<int> ports = Numbers("KXR_FREE_COM");
    for (const int number : Numbers("KXR_WINE_SCRATCH_PORTS"))
        ports.push_back(number);
    if (ports.empty())
        GTEST_SKIP() << "no mapped port: ./dev test-windows maps them";
    for (const int number : ports) {
        const PortDevice device = DescribePort(number, *ComDevicePath(number));
        EXPECT_EQ(DeviceText(device), "") << number;
        EXPECT_EQ(PortText(number, *ComDevicePath(number)), "COM" + std::to_string(number));
    }
}

} // namespace
