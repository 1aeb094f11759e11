// The machine's checks for the doctor, each on a fixture machine that makes it pass and one
// that makes it fail; the rules they read as tables.
#include "BrlttyRules_linux.h"
#include "Confinement_linux.h"
#include "FakeSystem.h"
#include "LatencyTimer_linux.h"
#include "LinksFolder.h"
#include "PortMap_linux.h"
#include "UdevDatabase_linux.h"
#include "UdevRule_linux.h"

#include <kxr/SystemCheck.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kxr;

namespace fs = std::filesystem;

namespace {

// A fixture machine whose serial ports are the given devices, COM1 onwards, with a links
// folder of the test's own.
class SystemCheck : public testing::Test {
protected:
    // The detector belongs to PortMap itself, not to the fixture, so it outlives a test. Setting
    // an empty one keeps this test's devices out of the tests that run after it.
    void TearDown() override { PortMap::SetDetector({}); }

    // Makes `devices` the ports that the port map detects. The lambda keeps its own copy of the
    // list, because it is called long after this function's parameter is gone. The listed ports
    // are forgotten after the new detector is in place, so that a second call within a test takes
    // effect too.
    void Ports(std::vector<std::string> devices) {
        PortMap::SetDetector([devices] { return devices; });
        PortMap::ForgetListed();
    }
    // The findings about `topic`, the numbers given being the machine's ports.
    std::vector<SystemFinding> About(const std::string& topic, std::vector<int> numbers = {1}) {
        // Runs the whole system check and filters its result, keeping the order of the findings,
        // which the tests that index into the result rely on. The default number asks about COM1;
        // tests of topics that need no port pass an empty list.
        std::vector<SystemFinding> found;
        for (SystemFinding& finding : CheckSerialSystem(numbers)) {
            if (finding.topic == topic)
                found.push_back(std::move(finding));
        }
        return found;
    }
    // The one finding about `topic`.
    SystemFinding One(const std::string& topic, std::vector<int> numbers = {1}) {
        std::vector<SystemFinding> found = About(topic, numbers);
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value. The test is marked failed and goes on, so the next line must cope with an empty
        // list: it gives a default finding instead of calling front() on nothing.
        EXPECT_EQ(found.size(), 1u) << topic;
        return found.empty() ? SystemFinding{} : found.front();
    }
    // A USB serial device that is COM1: the keyboard, 1234:abcd.
    void Keyboard() {
        // The device has to appear in three places to be COM1: as a USB serial device, as a node
        // in /dev and in the port map's detector. The number 166:0 is also the key under which the
        // ModemManager tests file its udev record.
        system.UsbSerial("ttyACM0", {"1-1", "1234", "abcd", "KXR", "KXR keyboard", "0042"},
                         "166:0");
        system.Device("/dev/ttyACM0", 0660);
        Ports({"/dev/ttyACM0"});
    }

    LinksFolder links{false};
    FakeSystem system;
};

// ---- access ----

TEST_F(SystemCheck, AccessPassesForAMemberOfTheDevicesGroup) {
    Keyboard();
    // Gives the name dialout to whatever group the test process has, so that the finding reads the
    // same on any machine that runs the test. The user ann, 4321, exists in the fixture alone.
    system.File("/etc/group", "dialout:x:" + std::to_string(FakeSystem::OwnGroup()) + ":ann\n");
    system.File("/etc/passwd", "ann:x:4321:4321::/home/ann:/bin/sh\n");
    system.Self(4321, 4321, {FakeSystem::OwnGroup()});
    const SystemFinding finding = One("access");
    EXPECT_TRUE(finding.ok);
    EXPECT_EQ(finding.text, "COM1 /dev/ttyACM0: group dialout, which you are in");
    EXPECT_EQ(finding.fix, "");
}

TEST_F(SystemCheck, AccessFailsForAUserWhoJoinedTheGroupAfterLoggingIn) {
    Keyboard();
    system.File("/etc/group", "dialout:x:" + std::to_string(FakeSystem::OwnGroup()) + ":ann\n");
    system.File("/etc/passwd", "ann:x:4321:4321::/home/ann:/bin/sh\n");
    // The one difference from the passing case: the group file lists ann, but the process does not
    // carry the group. A process gets its groups at login, so a later change to /etc/group does
    // not reach it.
    system.Self(4321, 4321, {});
    const SystemFinding finding = One("access");
    EXPECT_FALSE(finding.ok);
    EXPECT_EQ(finding.text, "COM1 /dev/ttyACM0: group dialout, which you joined after this login "
                            "began");
    EXPECT_NE(finding.fix.find("log out and in again"), std::string::npos) << finding.fix;
}

TEST_F(SystemCheck, AccessIsNotToldForADeviceThatWentAway) {
    // The detector still names the device, but the fixture has no node for it. The check then
    // gives no access finding at all, neither a pass nor a failure.
    Ports({"/dev/ttyACM5"});
    EXPECT_TRUE(About("access").empty());
}

// ---- latency ----

TEST_F(SystemCheck, AnFtdiAdapterAtTheDefaultLatencyFailsWithTheRuleThatSetsOneMs) {
    system.UsbSerial("ttyUSB0", {"1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50"},
                     "188:0");
    // The folder has to match the USB place given above: 1-2 is the device and 1-2:1.0 its
    // interface. The value ends in a newline, which must not get in the way of reading it as 16.
    system.File("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/latency_timer", "16\n");
    system.Device("/dev/ttyUSB0", 0660);
    Ports({"/dev/ttyUSB0"});
    const SystemFinding finding = One("latency");
    EXPECT_FALSE(finding.ok);
    EXPECT_EQ(finding.text, "COM1 /dev/ttyUSB0: FTDI adapter, latency timer 16 ms (the driver's "
                            "default): every reply reaches the console up to 16 ms late");
    // The fix has two parts. The udev rule acts on an add event, so it serves the next time the
    // adapter is plugged in; the echo into latency_timer, checked below, changes the adapter that
    // is plugged in now.
    EXPECT_NE(finding.fix.find("echo 'ACTION==\"add\", SUBSYSTEM==\"usb-serial\", "
                               "DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"' | sudo tee "
                               "/etc/udev/rules.d/70-kxr-ftdi-latency.rules"),
              std::string::npos)
        << finding.fix;
    EXPECT_NE(finding.fix.find("echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer"),
              std::string::npos)
        << finding.fix;
}

TEST_F(SystemCheck, APortWithoutALatencyTimerHasNoLatencyFinding) {
    Keyboard(); // cdc_acm: no timer
    EXPECT_TRUE(About("latency").empty());
}

// Tries both sides of the limit: 1 ms passes and 2 ms fails. The remark about the driver's default
// belongs to 16 ms alone, so the 2 ms text goes without it.
TEST(LatencyFinding, UpToOneMsPassesAndMoreDelaysEveryReply) {
    const struct {
        int ms;
        bool ok;
        const char* text;
    } cases[] = {
        {1, true, "COM3 /dev/ttyUSB1: FTDI adapter, latency timer 1 ms"},
        {0, true, "COM3 /dev/ttyUSB1: FTDI adapter, latency timer 0 ms"},
        {2, false, "COM3 /dev/ttyUSB1: FTDI adapter, latency timer 2 ms: every reply reaches the "
                   "console up to 2 ms late"},
        {16, false, "COM3 /dev/ttyUSB1: FTDI adapter, latency timer 16 ms (the driver's default): "
                    "every reply reaches the console up to 16 ms late"},
    };
    for (const auto& c : cases) {
        const SystemFinding finding = LatencyFinding("COM3 /dev/ttyUSB1", "/dev/ttyUSB1", c.ms);
        EXPECT_EQ(finding.topic, "latency");
        EXPECT_EQ(finding.ok, c.ok) << c.ms;
        EXPECT_EQ(finding.text, c.text);
        // A finding carries a fix exactly when it fails.
        EXPECT_EQ(finding.fix.empty(), c.ok) << c.ms;
    }
}

// ---- ModemManager ----

TEST_F(SystemCheck, ModemManagerNotRunningPasses) {
    Keyboard();
    const SystemFinding finding = One("ModemManager");
    EXPECT_TRUE(finding.ok);
    EXPECT_EQ(finding.text, "not running");
}

TEST_F(SystemCheck, ModemManagerRunningPassesForADeviceItIsToldToIgnore) {
    Keyboard();
    system.Process(3002, "ModemManager");
    // Filed under the device number that Keyboard() gave the port; under another number the check
    // would not find the property. The lines around it show that it is picked out of a longer
    // record.
    system.UdevRecord("166:0", "I:123\nE:ID_MM_DEVICE_IGNORE=1\nG:uaccess\n");
    const SystemFinding finding = One("ModemManager");
    EXPECT_TRUE(finding.ok);
    EXPECT_EQ(finding.text,
              "running (pid 3002); told to leave COM1 /dev/ttyACM0 (1234:abcd) alone");
}

TEST_F(SystemCheck, ModemManagerRunningFailsForADeviceItIsNotToldToIgnore) {
    // Three ways of not being told: no record at all, a record without the property, and the
    // property set to 0. Being present is not enough, its value counts.
    for (const std::string record : {"", "E:ID_MM_CANDIDATE=1\n", "E:ID_MM_DEVICE_IGNORE=0\n"}) {
        // A new machine for each turn, so that a record from the turn before cannot answer for
        // this one. The findings come from this machine, while the fixture's own one stays without
        // devices.
        FakeSystem machine;
        machine.UsbSerial("ttyACM0", {"1-1", "1234", "abcd", "KXR", "KXR keyboard", "0042"},
                          "166:0");
        machine.Device("/dev/ttyACM0", 0660);
        Ports({"/dev/ttyACM0"});
        machine.Process(3002, "ModemManager");
        if (!record.empty())
            machine.UdevRecord("166:0", record);
        const SystemFinding finding = One("ModemManager");
        EXPECT_FALSE(finding.ok) << record;
        // rfind with position 0 can match at the start alone, so a result of 0 means that the text
        // begins with this. What follows is left open.
        EXPECT_EQ(finding.text.rfind("running (pid 3002) and not told to leave COM1 /dev/ttyACM0 "
                                     "(1234:abcd) alone",
                                     0),
                  0u)
            << finding.text;
        EXPECT_NE(finding.fix.find("ENV{ID_MM_DEVICE_IGNORE}=\"1\" for 1234:abcd"),
                  std::string::npos)
            << finding.fix;
    }
}

TEST_F(SystemCheck, ModemManagerRunningPassesWithoutAUsbSerialPort) {
    // A port of the platform has no USB vendor and product, so there is nothing to tell
    // ModemManager to ignore, and the check passes although it runs.
    system.PlatformSerial("ttyS0");
    system.Device("/dev/ttyS0", 0660);
    Ports({"/dev/ttyS0"});
    system.Process(3002, "ModemManager");
    const SystemFinding finding = One("ModemManager");
    EXPECT_TRUE(finding.ok);
    EXPECT_EQ(finding.text, "running (pid 3002); no USB serial port to keep it from");
}

// ---- brltty ----

const std::string kBrlttyRules =
    "# Device: 1A86:7523\n"
    "# Baum [NLS eReader Zoomax (20 cells)]\n"
    "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", "
    "GOTO=\"brltty_usb_run\"\n";

TEST_F(SystemCheck, BrlttyFailsWhenItRunsAndItsRulesClaimADevicePluggedIn) {
    // Just a USB device, with no serial port of its own in the fixture, and no port numbers are
    // passed below. The check goes by the USB devices present, so it still works once brltty has
    // made the port go away.
    system.UsbDevice({"1-3", "1a86", "7523", std::nullopt, "USB Serial", std::nullopt});
    system.File("/usr/lib/udev/rules.d/85-brltty.rules", kBrlttyRules);
    system.Process(3005, "brltty");
    const SystemFinding finding = One("brltty", {});
    EXPECT_FALSE(finding.ok);
    EXPECT_EQ(finding.text, "running (pid 3005) and its rules claim 1a86:7523 (USB Serial, USB "
                            "1-3), taking it for a braille display: its serial port goes away");
    EXPECT_NE(finding.fix.find("sudo apt remove brltty"), std::string::npos);
}

// Failing takes three things at once: brltty running, a rule in force that names a device, and
// that device plugged in. Each case lacks at least one of them, and the text tells which.
TEST_F(SystemCheck, BrlttyPassesUnlessItRunsAndClaimsADevicePresent) {
    const struct {
        const char* name;
        bool present;
        bool running;
        // Empty for a machine without a rules file; `rules` is then not used.
        std::string file;
        std::string rules;
        bool maskInEtc;
        std::string text;
    } cases[] = {
        {"no rules, not running", true, false, "", "", false, "not running; no rules of its"},
        {"device not plugged in", false, true, "/usr/lib/udev/rules.d/85-brltty.rules",
         kBrlttyRules, false,
         "running (pid 3005); its rules name no USB device that is plugged in"},
        {"not running", true, false, "/lib/udev/rules.d/90-brltty-device.rules", kBrlttyRules,
         false, "not running; its rules name 1a86:7523 (USB Serial, USB 1-3), plugged in"},
        {"rule masked in /etc", true, true, "/usr/lib/udev/rules.d/85-brltty.rules", kBrlttyRules,
         true, "running (pid 3005); its rules name no USB device that is plugged in"},
        {"rule commented out", true, true, "/usr/lib/udev/rules.d/85-brltty.rules",
         "# ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n", false,
         "running (pid 3005); its rules name no USB device that is plugged in"},
    };
    for (const auto& c : cases) {
        FakeSystem machine;
        if (c.present)
            machine.UsbDevice({"1-3", "1a86", "7523", std::nullopt, "USB Serial", std::nullopt});
        if (!c.file.empty())
            machine.File(c.file, c.rules);
        // udev lets a file in /etc/udev/rules.d replace the one of the same name under /usr/lib,
        // and a link to /dev/null makes it empty. The name must therefore be kept: 85-brltty.rules
        // is masked by /etc/udev/rules.d/85-brltty.rules.
        if (c.maskInEtc)
            machine.Link("/etc/udev/rules.d/" + fs::path(c.file).filename().string(), "/dev/null");
        if (c.running)
            machine.Process(3005, "brltty");
        const SystemFinding finding = One("brltty", {});
        EXPECT_TRUE(finding.ok) << c.name;
        EXPECT_EQ(finding.text, c.text) << c.name;
    }
}

TEST(BrlttyRules, TheDevicesItsRulesName) {
    const struct {
        std::string rules;
        // Written as vendor:product, each in four lower-case hex digits, so 403/6001 becomes
        // 0403:6001 and 10C4/EA60 becomes 10c4:ea60. A rule counts when it gives both numbers
        // outright: a wildcard vendor, or a vendor without a product, yields nothing.
        std::set<std::string> ids;
    } cases[] = {
        {"ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\"", {"1a86:7523"}},
        // Hex without leading zeros, in either case.
        {"ENV{PRODUCT}==\"403/6001/*\", GOTO=\"brltty_usb_run\"\nENV{PRODUCT}==\"10C4/EA60/*\"",
         {"0403:6001", "10c4:ea60"}},
        {"SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"fe72\", "
         "RUN+=\"brltty\"",
         {"0403:fe72"}},
        {"   # ENV{PRODUCT}==\"1a86/7523/*\"", {}},
        // A rule that goes on over two lines.
        {"SUBSYSTEM==\"usb\", \\\n  ENV{PRODUCT}==\"1a86/7523/*\"", {"1a86:7523"}},
        {"ENV{PRODUCT}==\"*/7523/*\"", {}},
        {"ENV{PRODUCT}==\"1a86\"", {}},
        {"ATTRS{idVendor}==\"1a86\"", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrlttyRules::IdsInRules(c.rules), c.ids) << c.rules;
}

// ---- confinement ----

class Environment {
public:
    // Sets the variable for the lifetime of the object, or removes it when `value` is null, and
    // puts the old state back at the end. `name` is kept as a pointer, so it must outlive the
    // object; the tests pass literals.
    Environment(const char* name, const char* value) : name_(name) {
        // Copied into a string before the change, since setenv may invalidate what getenv
        // returned.
        if (const char* old = std::getenv(name))
            saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Environment() {
        // A variable that was not set before is removed again instead of being left empty, which a
        // program could tell apart.
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST_F(SystemCheck, ConfinementPassesOutsideASnapOrAFlatpak) {
    // A test started from within a snap would inherit SNAP_NAME and get the snap's finding. The
    // object needs a name: an unnamed temporary would restore the variable at the end of this very
    // statement.
    const Environment noSnap("SNAP_NAME", nullptr);
    const SystemFinding finding = One("confinement", {});
    EXPECT_TRUE(finding.ok);
    EXPECT_EQ(finding.text, "none (not in a snap or a flatpak)");
}

TEST_F(SystemCheck, ConfinementFailsInASnap) {
    const Environment snap("SNAP_NAME", "kxr-console");
    const SystemFinding finding = One("confinement", {});
    EXPECT_FALSE(finding.ok);
    EXPECT_EQ(finding.text, "inside the snap kxr-console, whose confinement keeps serial devices "
                            "out");
    EXPECT_EQ(finding.fix, "let it use USB serial devices: sudo snap connect kxr-console:raw-usb; "
                           "or install the Debian package");
}

TEST_F(SystemCheck, ConfinementInAFlatpakPassesOnlyWithEveryDevice) {
    const Environment noSnap("SNAP_NAME", nullptr);
    // The context has no devices key, which counts as no access to devices.
    system.File("/.flatpak-info", "[Application]\nname=org.kxr.Console\n[Context]\nshared=ipc;\n");
    SystemFinding finding = One("confinement", {});
    EXPECT_FALSE(finding.ok);
    EXPECT_EQ(finding.text, "inside the flatpak org.kxr.Console, which sees no serial device");
    EXPECT_EQ(finding.fix, "let it use devices: flatpak override --user --device=all "
                           "org.kxr.Console");

    // Writes the same file again, now with `all` as the second of two entries, so the list has to
    // be searched and not compared as a whole.
    system.File("/.flatpak-info",
                "[Application]\nname=org.kxr.Console\n[Context]\ndevices=dri;all;\n");
    finding = One("confinement", {});
    EXPECT_TRUE(finding.ok);
    EXPECT_EQ(finding.text, "inside the flatpak org.kxr.Console, which may use every device");
}

TEST(Confinement, AFlatpaksInformationFile) {
    const struct {
        std::string info;
        std::string name;
        bool devices;
    } cases[] = {
        {"[Application]\nname=org.a.B\n[Context]\ndevices=all;\n", "org.a.B", true},
        {"[Application]\nname=org.a.B\n[Context]\ndevices=dri;all\n", "org.a.B", true},
        {"[Application]\nname=org.a.B\n[Context]\ndevices=dri;kvm;\n", "org.a.B", false},
        // Only the keys of their own sections count.
        {"[Instance]\nname=x\ndevices=all;\n[Application]\nname=org.a.B\n", "org.a.B", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        const Confinement flatpak = Confinement::FromFlatpakInfo(c.info);
        // The kind does not depend on the text: even an empty file gives a flatpak, with no name
        // and no device access.
        EXPECT_EQ(flatpak.kind, Confinement::Kind::Flatpak);
        EXPECT_EQ(flatpak.name, c.name) << c.info;
        EXPECT_EQ(flatpak.deviceAccess, c.devices) << c.info;
    }
}

// ---- the port links folder ----

TEST_F(SystemCheck, PortLinksPassWhenEveryLinkLeadsToADevice) {
    links.LinkCom(3, "/dev/null"); // a character device
    const SystemFinding finding = One("port links", {});
    EXPECT_TRUE(finding.ok);
    EXPECT_EQ(finding.text, links.Folder() + ": yours, closed to others; 1 link, each to a device");
}

TEST_F(SystemCheck, PortLinksPassWithoutAFolder) {
    // Works because no link has been made yet: fs::remove throws on a folder that is not empty.
    fs::remove(links.Folder());
    const SystemFinding finding = One("port links", {});
    EXPECT_TRUE(finding.ok);
    EXPECT_EQ(finding.text, links.Folder() + ": none (no COM number pinned)");
}

TEST_F(SystemCheck, PortLinksFailForEachLinkThatLeadsNowhere) {
    links.LinkCom(3, "/dev/null");
    links.LinkCom(5, "/dev/serial/by-id/usb-KXR_keyboard-if00");
    links.LinkCom(6, "/etc/passwd"); // there, but no device
    const std::vector<SystemFinding> findings = About("port links", {});
    // Three links but two findings: com3 leads to a device and is not reported once others fail.
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_FALSE(findings[0].ok);
    EXPECT_EQ(findings[0].text, links.Folder() +
                                    "/com5 leads to /dev/serial/by-id/usb-KXR_keyboard-if00, which "
                                    "is no device now: COM5 opens nothing");
    EXPECT_EQ(findings[0].fix, "plug the device in, or rm " + links.Folder() + "/com5");
    EXPECT_FALSE(findings[1].ok);
    EXPECT_EQ(findings[1].text.rfind(links.Folder() + "/com6 leads to /etc/passwd", 0), 0u);
}

TEST_F(SystemCheck, PortLinksFailInAFolderThatIsNotRead) {
    const std::string folder = links.Folder();
    // chmod sets the mode exactly, whatever the umask of the test process is.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    SystemFinding finding = One("port links", {});
    EXPECT_FALSE(finding.ok);
    EXPECT_EQ(finding.text, folder + ": others may write to it, so it is not read");
    EXPECT_EQ(finding.fix, "chmod o-w " + folder);

    fs::remove(folder);
    // /tmp is itself a folder, so a check that followed the link would find one. The text expected
    // below shows that the link itself is looked at.
    fs::create_symlink("/tmp", folder);
    finding = One("port links", {});
    EXPECT_FALSE(finding.ok);
    EXPECT_EQ(finding.text, folder + ": not a folder, so it is not read");
    // Removes the link and not what it leads to, which frees the path for the real folder made
    // below.
    fs::remove(folder);

    if (::geteuid() != 0)
        return; // only root can give a folder away
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    finding = One("port links", {});
    EXPECT_FALSE(finding.ok);
    EXPECT_EQ(finding.text, folder + ": belongs to another user, so it is not read: the links in "
                                     "it could lead anywhere");
}

// ---- the keyboard's rule ----

TEST(UdevRule, KeepsModemManagerAwayAndLetsTheUserAtTheSeatIn) {
    // The ids are matched with ATTRS, which also looks at a device's parents, because they belong
    // to the USB device above the tty. The file's number matters as well: 70 sorts before
    // systemd's 73-seat-late.rules, which acts on the uaccess tag.
    const struct {
        std::string vendor;
        std::string product;
        std::string text;
        std::string file;
    } cases[] = {
        {"1234", "abcd",
         "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1234\", ATTRS{idProduct}==\"abcd\", "
         "ENV{ID_MM_DEVICE_IGNORE}=\"1\", TAG+=\"uaccess\"",
         "/etc/udev/rules.d/70-kxr-keyboard-1234-abcd.rules"},
        {"0403", "6001",
         "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
         "ENV{ID_MM_DEVICE_IGNORE}=\"1\", TAG+=\"uaccess\"",
         "/etc/udev/rules.d/70-kxr-keyboard-0403-6001.rules"},
    };
    for (const auto& c : cases) {
        const UdevRule rule(c.vendor, c.product);
        EXPECT_EQ(rule.Text(), c.text);
        EXPECT_EQ(rule.FileName(), c.file);
        // The order counts: the file is written, udev reads its rules again, and only then are the
        // add events replayed for the ttys already there. Replayed earlier, they would meet the
        // old rules. The single quotes keep the rule's double quotes from the shell.
        const std::vector<std::string> install = {
            "echo '" + c.text + "' | sudo tee " + c.file,
            "sudo udevadm control --reload-rules",
            "sudo udevadm trigger --action=add --subsystem-match=tty",
        };
        EXPECT_EQ(rule.InstallCommands(), install);
    }
}

TEST(UdevRule, OnlyAKeyboardOnUsbGetsOne) {
    PortDevice usb{"/dev/ttyACM0", "KXR keyboard", "1234", "abcd", "0042", ""};
    const std::optional<KeyboardRule> rule = KeyboardRuleFor(usb);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->text, UdevRule("1234", "abcd").Text());
    EXPECT_EQ(rule->file, UdevRule("1234", "abcd").FileName());
    EXPECT_EQ(rule->commands, UdevRule("1234", "abcd").InstallCommands());
    // A pseudo-terminal has no vendor or product, so there is nothing for a rule to match on.
    EXPECT_EQ(KeyboardRuleFor(PortDevice{"/dev/pts/3", "", "", "", "", ""}), std::nullopt);
}

TEST(UdevDatabase, APropertyOfADevicesRecord) {
    const std::string record = "S:serial/by-id/usb-KXR-if00\nI:1234\nE:ID_MM_DEVICE_IGNORE=1\n"
                               "E:ID_VENDOR=KXR\nE:ID_MM=x\nG:uaccess\n";
    EXPECT_EQ(UdevDatabase::PropertyInRecord(record, "ID_MM_DEVICE_IGNORE"), "1");
    EXPECT_EQ(UdevDatabase::PropertyInRecord(record, "ID_VENDOR"), "KXR");
    // Names are compared whole. ID_MM gives x although ID_MM_DEVICE_IGNORE comes earlier in the
    // record, and ID_MM_DEVICE, a mere beginning of that name, gives nothing.
    EXPECT_EQ(UdevDatabase::PropertyInRecord(record, "ID_MM"), "x");
    EXPECT_EQ(UdevDatabase::PropertyInRecord(record, "ID_MM_DEVICE"), std::nullopt);
    // A property with an empty value is there, and differs from one that is missing. The record
    // also ends without a newline here.
    EXPECT_EQ(UdevDatabase::PropertyInRecord("E:ID_MM_DEVICE_IGNORE=", "ID_MM_DEVICE_IGNORE"), "");
    // Properties stand on E: lines; the same words on an S: line, which names a link, do not
    // count.
    EXPECT_EQ(UdevDatabase::PropertyInRecord("S:ID_VENDOR=KXR", "ID_VENDOR"), std::nullopt);
    EXPECT_EQ(UdevDatabase::PropertyInRecord("", "ID_VENDOR"), std::nullopt);
}

} // namespace
