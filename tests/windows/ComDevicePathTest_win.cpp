#include <kxr/ComDevicePath.h>

#include <gtest/gtest.h>
#include <ostream>

using namespace kxr;

namespace {

struct DeviceCase {
    int number;
    const char* device;
};

// Names the case by its port number in the test list.
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.number;
}

class ComDevicePathTest : public testing::TestWithParam<DeviceCase> {};

TEST_P(ComDevicePathTest, BuildsTheNameThatOpenGives) {
    const auto path = ComDevicePath(GetParam().number);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, GetParam().device);
}

// Up to COM9 the plain DOS name; from COM10 on the device namespace form, up to the last port
// that the search tries.
INSTANTIATE_TEST_SUITE_P(Numbers, ComDevicePathTest,
                         testing::Values(DeviceCase{1, "COM1"}, DeviceCase{3, "COM3"},
                                         DeviceCase{9, "COM9"}, DeviceCase{10, "\\\\.\\COM10"},
                                         DeviceCase{99, "\\\\.\\COM99"},
                                         DeviceCase{100, "\\\\.\\COM100"},
                                         DeviceCase{256, "\\\\.\\COM256"}));

} // namespace
