// How a port's device and its holder are told: rules without the system, on every target.
#include <kxr/PortDevice.h>
#include <kxr/PortHolder.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

TEST(PortText, TheDeviceInOneLineWithWhatTellsItApart) {
    const struct {
        PortDevice device;
        std::string text;
    } cases[] = {
        {{"/dev/ttyACM0", "KXR keyboard", "1234", "abcd", "0042", ""},
         "/dev/ttyACM0, KXR keyboard (1234:abcd, serial 0042)"},
        {{"/dev/ttyUSB0", "FTDI FT232R", "0403", "6001", "", ""},
         "/dev/ttyUSB0, FTDI FT232R (0403:6001)"},
        {{"/dev/ttyUSB1", "", "1a86", "7523", "", ""}, "/dev/ttyUSB1 (1a86:7523)"},
        {{"/dev/ttyS0", "", "", "", "", ""}, "/dev/ttyS0"},
        // A serial number without USB ids is not the device's own: Windows' instance ids.
        {{"/dev/pts/3", "", "", "", "77", ""}, "/dev/pts/3"},
        // Windows: the COM name is the node; the friendly name and the hardware id tell.
        {{"", "USB Serial Device (COM3)", "1234", "abcd", "", "USB\\VID_1234&PID_ABCD&REV_0100"},
         "USB Serial Device (COM3) (1234:abcd)"},
        {{"", "Communications Port (COM1)", "", "", "", "ACPI\\PNP0501"},
         "Communications Port (COM1) (ACPI\\PNP0501)"},
        {{"", "", "", "", "", "ACPI\\PNP0501"}, "(ACPI\\PNP0501)"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceText(c.device), c.text) << c.text;
}

TEST(PortText, UsbIdsOnlyForAUsbDevice) {
    EXPECT_EQ(UsbIds({"/dev/ttyACM0", "", "1234", "abcd", "", ""}), "1234:abcd");
    EXPECT_EQ(UsbIds({"/dev/ttyS0", "", "", "", "", "ACPI\\PNP0501"}), "");
}

TEST(PortText, APortWithoutADeviceIsItsNumberAlone) {
    EXPECT_EQ(PortText(7, ""), "COM7");
}

TEST(PortText, TheHolderByNameAndPid) {
    EXPECT_EQ(HolderText({4711, "minicom"}), "minicom (pid 4711)");
    EXPECT_EQ(HolderText({812, "ModemManager"}), "ModemManager (pid 812)");
    // A process whose name could not be read any more.
    EXPECT_EQ(HolderText({12, ""}), "a program (pid 12)");
}

} // namespace
