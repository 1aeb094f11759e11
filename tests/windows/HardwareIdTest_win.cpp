// The USB ids in a Windows hardware id.
#include "HardwareId_win.h"

#include <gtest/gtest.h>

using namespace kxr;

namespace {

TEST(HardwareId, TheUsbVendorAndProductInLowerCase) {
    const struct {
        const char* id;
        const char* vendor;
        const char* product;
    } cases[] = {
        {"USB\\VID_1234&PID_ABCD&REV_0100", "1234", "abcd"},
        {"USB\\VID_1234&PID_ABCD&MI_00", "1234", "abcd"},
        {"usb\\vid_0403&pid_6001", "0403", "6001"},
        // FTDI's own bus driver.
        {"FTDIBUS\\COMPORT&VID_0403&PID_6001", "0403", "6001"},
        {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "0403", "6001"},
        {"ACPI\\PNP0501", "", ""},
        {"USB\\VID_12&PID_ABCD", "", ""},
        {"USB\\VID_12G4&PID_ABCD", "", ""},
        {"USB\\VID_1234", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const HardwareId id = HardwareId::Parse(c.id);
        EXPECT_EQ(id.vendorId, c.vendor) << c.id;
        EXPECT_EQ(id.productId, c.product) << c.id;
    }
}

TEST(HardwareId, TheSerialNumberInAnInstanceId) {
    const struct {
        const char* instance;
        const char* serial;
    } cases[] = {
        {"USB\\VID_1234&PID_ABCD\\0042", "0042"},
        {"USB\\VID_1234&PID_ABCD\\A50285BI", "A50285BI"},
        // Windows makes up an id for a device without a serial number.
        {"USB\\VID_1234&PID_ABCD\\5&2C1A3B&0&1", ""},
        // One interface of a composite device: the serial number is its parent's.
        {"USB\\VID_1234&PID_ABCD&MI_00\\6&1A2B3C&0&0000", ""},
        {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "A50285BI"},
        {"FTDIBUS\\VID_0403+PID_6001+A\\0000", ""},
        {"USB\\VID_1234&PID_ABCD", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HardwareId::SerialNumberOf(c.instance), c.serial) << c.instance;
}

} // namespace
