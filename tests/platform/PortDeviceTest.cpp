// What sysfs tells of the device behind a port, on a fixture machine.
#include "FakeSystem.h"
#include "LinksFolder.h"
#include "UsbDevice_linux.h"

#include <kxr/PortDevice.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

TEST(PortDevice, AUsbSerialDeviceIsDescribedByWhatItSaysOfItself) {
    // An absent string stands for an attribute the device does not offer. The maker and product
    // are joined by a space, and the part about the serial number is left out when there is none.
    const struct {
        std::optional<std::string> manufacturer;
        std::optional<std::string> product;
        std::optional<std::string> serial;
        std::string text;
    } cases[] = {
        {"KXR", "Control keyboard", "0042",
         "/dev/ttyACM0, KXR Control keyboard (1234:abcd, serial 0042)"},
        // A maker that repeats its name in the product's is named once.
        {"KXR", "KXR keyboard", "0042", "/dev/ttyACM0, KXR keyboard (1234:abcd, serial 0042)"},
        {std::nullopt, "KXR keyboard", std::nullopt, "/dev/ttyACM0, KXR keyboard (1234:abcd)"},
        {"KXR", std::nullopt, std::nullopt, "/dev/ttyACM0, KXR (1234:abcd)"},
        {std::nullopt, std::nullopt, std::nullopt, "/dev/ttyACM0 (1234:abcd)"},
        // The device's own strings could act on a terminal.
        {"KXR\x1b[2J", "key\tboard", std::nullopt, "/dev/ttyACM0, KXR?[2J key?board (1234:abcd)"},
    };
    // Each row gets its own fixture machine, so the ttyACM0 of one row cannot meet that of the
    // next.
    for (const auto& c : cases) {
        FakeSystem system;
        system.UsbSerial("ttyACM0", {"1-1", "1234", "abcd", c.manufacturer, c.product, c.serial});
        const PortDevice device = DescribePort(3, "/dev/ttyACM0");
        EXPECT_EQ(DeviceText(device), c.text);
        // A missing serial number reads as an empty string, not as an error.
        EXPECT_EQ(device.serialNumber, c.serial.value_or(""));
    }
}

// Three ways of not being on USB: a platform port, a pudo-terminal, and a node sysfs does not
// know. The USB device is there as well, to show that its details are not given to another port.
TEST(PortDevice, ADeviceNotOnUsbIsItsNodeAlone) {
    FakeSystem system;
    system.PlatformSerial("ttyS0");
    system.UsbSerial("ttyACM0", {"1-1", "1234", "abcd", "KXR", "KXR keyboard", std::nullopt});
    EXPECT_EQ(DeviceText(DescribePort(1, "/dev/ttyS0")), "/dev/ttyS0");
    EXPECT_EQ(DeviceText(DescribePort(2, "/dev/pts/3")), "/dev/pts/3");
    EXPECT_EQ(DeviceText(DescribePort(4, "/dev/ttyUSB7")), "/dev/ttyUSB7") << "unknown to sysfs";
}

TEST(PortDevice, ThePortTextNamesThePortAndItsDevice) {
    FakeSystem system;
    system.UsbSerial("ttyACM0", {"1-1", "1234", "abcd", "KXR", "KXR keyboard", "0042"});
    EXPECT_EQ(PortText(3, "/dev/ttyACM0"),
              "COM3: /dev/ttyACM0, KXR keyboard (1234:abcd, serial 0042)");
}

// One device has a serial port and the other has none, yet both are listed. The one named 1-2 is
// added first but comes second, as the list goes by name.
TEST(PortDevice, TheUsbDevicesPresentAreListedSerialOrNot) {
    FakeSystem system;
    system.UsbSerial("ttyUSB0", {"1-2", "1a86", "7523", std::nullopt, "USB Serial", std::nullopt});
    system.UsbDevice({"1-1", "046d", "c52b", "Logitech", "USB Receiver", std::nullopt});
    const std::vector<UsbDevice> present = UsbDevicesPresent();
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(present.size(), 2u);
    EXPECT_EQ(present[0].name, "1-1");
    EXPECT_EQ(present[0].Ids(), "046d:c52b");
    EXPECT_EQ(present[1].name, "1-2");
    EXPECT_EQ(present[1].Ids(), "1a86:7523");
    EXPECT_EQ(present[1].product, "USB Serial");
    // Goes the other way, from a port's node to the USB device behind it.
    ASSERT_TRUE(UsbDeviceOf("/dev/ttyUSB0"));
    EXPECT_EQ(UsbDeviceOf("/dev/ttyUSB0")->name, "1-2");
}

} // namespace
