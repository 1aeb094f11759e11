#pragma once

#include "ScratchFolder.h"

#include <optional>
#include <string>
#include <vector>

// A machine of a test's own: a folder that the system code reads instead of /sys, /proc, /dev,
// /etc and /run (KXR_SYSTEM_ROOT, for the object's lifetime), filled by the test with the files
// that the system would have. Empty, it is a machine with no devices, no processes, no users
// and no udev. Paths are given as on the machine ("/etc/group").
class FakeSystem {
public:
    FakeSystem();
    ~FakeSystem();
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;

    const std::string& Root() const { return root_.Path(); }
    // Where `path` of the fake machine is on the real one.
    std::string Real(const std::string& path) const { return Root() + path; }

    // The file `path` with `text` in it, its folders made as needed.
    void File(const std::string& path, const std::string& text);
    // The symbolic link `path` to `target` (as written: a path of the real machine, or relative).
    void Link(const std::string& path, const std::string& target);

    // A device node: a plain file with `mode`. Its group is the test's own, so a test gives that
    // group the name it wants in /etc/group (see OwnGroup).
    void Device(const std::string& path, unsigned mode);
    // The group and user number of the files the test makes.
    static unsigned OwnGroup();
    static unsigned OwnUser();

    // A process `pid` named `name` (its command name; `program` the first argument).
    void Process(int pid, const std::string& name, const std::string& program = {});
    // Process `pid` holds `device` open as descriptor `fd`.
    void Holds(int pid, int fd, const std::string& device);
    // This process runs as user `uid` with group `gid` and the supplementary `groups`.
    void Self(unsigned uid, unsigned gid, const std::vector<unsigned>& groups);

    // A USB serial device: tty `tty` (ttyACM0) of the USB device `bus` (1-1) with the given
    // identity, character device numbers `numbers` ("166:0"). A missing text is not written.
    struct Usb {
        std::string bus = "1-1";
        std::string vendorId;
        std::string productId;
        std::optional<std::string> manufacturer;
        std::optional<std::string> product;
        std::optional<std::string> serial;
    };
    void UsbSerial(const std::string& tty, const Usb& usb, const std::string& numbers = "166:0");
    // A USB device without a serial port.
    void UsbDevice(const Usb& usb);
    // A serial device that is not on USB (ttyS0), on the platform bus.
    void PlatformSerial(const std::string& tty, const std::string& numbers = "4:64");
    // udev's record for the character device `numbers`.
    void UdevRecord(const std::string& numbers, const std::string& record);

private:
    std::string UsbFolder(const Usb& usb);

    ScratchFolder root_{"kxr-system"};
    std::optional<std::string> saved_;
};
