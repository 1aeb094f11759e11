/*
 * Builds a fake system tree in a scratch folder and points KXR_SYSTEM_ROOT at it while the object
 * lives. The higher-level methods all come down to File and Link, which turn a path of the fake
 * machine into a real one and make its parent folders. Links within /sys are relative, so they
 * resolve inside the scratch folder. The variable belongs to the whole process, so objects whose
 * lifetimes overlap must end in reverse order.
 */
#include "FakeSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
constexpr const char* kVariable = "KXR_SYSTEM_ROOT";
}

FakeSystem::FakeSystem() {
    // saved_ stays empty if the variable was not set, which lets the destructor tell "unset" from
    // "set to an empty text".
    if (const char* old = std::getenv(kVariable))
        saved_ = old;
    ::setenv(kVariable, Root().c_str(), 1);
}

FakeSystem::~FakeSystem() {
    if (saved_)
        ::setenv(kVariable, saved_->c_str(), 1);
    else
        ::unsetenv(kVariable);
}

void FakeSystem::File(const std::string& path, const std::string& text) {
    const fs::path real = Real(path);
    fs::create_directories(real.parent_path());
    std::ofstream out(real, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + real.string());
}

void FakeSystem::Link(const std::string& path, const std::string& target) {
    const fs::path real = Real(path);
    fs::create_directories(real.parent_path());
    // The target need not exist, but an existing path makes this throw, so a link can be made only
    // once.
    fs::create_symlink(target, real);
}

void FakeSystem::Device(const std::string& path, unsigned mode) {
    File(path, "");
    // chmod sets the mode exactly, where a mode given at creation would be cut by the umask.
    if (::chmod(Real(path).c_str(), mode) != 0)
        throw std::runtime_error("cannot set the mode of " + Real(path));
}

unsigned FakeSystem::OwnGroup() {
    return ::getegid();
}

unsigned FakeSystem::OwnUser() {
    return ::geteuid();
}

void FakeSystem::Process(int pid, const std::string& name, const std::string& program) {
    const std::string dir = "/proc/" + std::to_string(pid);
    File(dir + "/comm", name + "\n");
    // The NUL is added as a string of length 1, since the literal "\0" would add nothing.
    File(dir + "/cmdline", (program.empty() ? name : program) + std::string(1, '\0'));
    // Made even if nothing is held, so that the process has an empty list of descriptors rather
    // than none.
    fs::create_directories(Real(dir + "/fd"));
}

void FakeSystem::Holds(int pid, int fd, const std::string& device) {
    // The link takes the device's real path, because an absolute target is resolved from the real
    // root.
    Link("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), Real(device));
}

void FakeSystem::Self(unsigned uid, unsigned gid, const std::vector<unsigned>& groups) {
    std::string list;
    for (const unsigned group : groups)
        list += std::to_string(group) + " ";
    const std::string u = std::to_string(uid), g = std::to_string(gid);
    // The four numbers are the real, effective, saved and file system ids, here all alike.
    // Self(1000, 1000, {20}) writes 1000 four times on both lines and "20 " as the groups.
    File("/proc/self/status", "Name:\tkxr-check\nUid:\t" + u + "\t" + u + "\t" + u + "\t" + u +
                                  "\nGid:\t" + g + "\t" + g + "\t" + g + "\t" + g + "\nGroups:\t" +
                                  list + "\n");
}

std::string FakeSystem::UsbFolder(const Usb& usb) {
    const std::string device = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + usb.bus;
    File(device + "/idVendor", usb.vendorId + "\n");
    File(device + "/idProduct", usb.productId + "\n");
    if (usb.manufacturer)
        File(device + "/manufacturer", *usb.manufacturer + "\n");
    if (usb.product)
        File(device + "/product", *usb.product + "\n");
    if (usb.serial)
        File(device + "/serial", *usb.serial + "\n");
    // Lets one USB device be described again, for instance for a second tty, where a second Link
    // would throw. is_symlink looks at the link itself, not its target.
    if (!fs::is_symlink(Real("/sys/bus/usb/devices/" + usb.bus)))
        Link("/sys/bus/usb/devices/" + usb.bus,
             "../../../devices/pci0000:00/0000:00:14.0/usb1/" + usb.bus);
    return device;
}

void FakeSystem::UsbDevice(const Usb& usb) {
    UsbFolder(usb);
}

void FakeSystem::UsbSerial(const std::string& tty, const Usb& usb, const std::string& numbers) {
    const std::string device = UsbFolder(usb);
    // The tty hangs below the device's first interface, as cdc_acm puts it.
    const std::string interface = usb.bus + ":1.0";
    File(device + "/" + interface + "/bInterfaceNumber", "00\n");
    const std::string node = device + "/" + interface + "/tty/" + tty;
    File(node + "/dev", numbers + "\n");
    // From the tty's folder, three steps up lead past tty and the interface to the USB device, and
    // the name then goes back down to the interface.
    Link(node + "/device", "../../../" + interface);
    Link("/sys/class/tty/" + tty,
         "../../devices/pci0000:00/0000:00:14.0/usb1/" + usb.bus + "/" + interface + "/tty/" + tty);
}

void FakeSystem::PlatformSerial(const std::string& tty, const std::string& numbers) {
    const std::string node = "/sys/devices/platform/serial8250/tty/" + tty;
    File(node + "/dev", numbers + "\n");
    Link(node + "/device", "../../../serial8250");
    Link("/sys/class/tty/" + tty, "../../devices/platform/serial8250/tty/" + tty);
}

void FakeSystem::UdevRecord(const std::string& numbers, const std::string& record) {
    // The "c" marks a character device: numbers "166:0" give the file c166:0.
    File("/run/udev/data/c" + numbers, record);
}
