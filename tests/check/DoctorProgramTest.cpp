// kxr-check --doctor end to end: the real program on scripted keyboards over pseudo-terminals,
// on the machine itself where another program holds a port, and otherwise on a fixture machine
// (tests/support/FakeSystem) that shows it the test's pseudo-terminals and nothing else.
#include "CheckWorld.h"
#include "DeviceHolder.h"
#include "FakeSystem.h"
#include "JsonValue.h"

#include <string>

namespace {

// Each line of `text` that begins with `start`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& start) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // A line counts once its line feed is found, so text after the last one is left out. For "ok
    // a\nFAIL b\n" and the start "FAIL", the first line feed is at 4, the next line begins at 5
    // and ends at 11, and "FAIL b" is kept.
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', at)) {
        if (text.compare(at, start.size(), start) == 0)
            lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A test that wants the fixture machine calls FixtureMachine before Check, which passes moreEnv_
// on to the program. Tests that do not call it run on the machine as it is.
class Doctor : public CheckWorld {
protected:
    // A machine whose devices are the real ones (the test's pseudo-terminals among them) and
    // that has no process, no service, no udev and no sandbox.
    void FixtureMachine() {
        machine_.emplace();
        machine_->Link("/dev", "/dev");
        machine_->Self(FakeSystem::OwnUser(), FakeSystem::OwnGroup(), {});
        moreEnv_["SNAP_NAME"] = ""; // removed
    }
    // The number N of the pseudo-terminal /dev/pts/N that is line `index`.
    std::string PtyName(std::size_t index) {
        // For /dev/pts/7 the last slash is at 8, and the rest from 9 on is "7".
        const std::string path = Line(index).SlavePath();
        return path.substr(path.find_last_of('/') + 1);
    }

    // Empty in the tests that use the real machine. As a member it outlasts every Check of its
    // test, so the fixture is there as long as the program reads it.
    std::optional<FakeSystem> machine_;
};

TEST_F(Doctor, AMachineWithTheKeyboardAndNothingInTheWayIsHealthy) {
    FixtureMachine();
    Keyboard(1, TimedKeyboard::Identity());
    const std::string device = Line(0).SlavePath();
    const Run run = Check({"--doctor"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.err, "Testing COM1...\n") << run;
    // "ok" with four blanks is as wide as "FAIL" with two, so the texts line up. The summary
    // further down is compared with the number of these lines, which spares the test a fixed count
    // that each new check would change.
    const std::vector<std::string> checks = LinesStarting(run.out, "ok    ");
    EXPECT_EQ(LinesStarting(run.out, "FAIL").size(), 0u) << run;
    for (const std::string& topic :
         {"access: COM1 " + device + ": ", std::string("ModemManager: not running"),
          std::string("brltty: not running; no rules of its"), std::string("confinement: none"),
          env_.LinksFolder() + ": yours, closed to others; 1 link, each to a device",
          "COM1: " + device + ": free", "keyboard: KXR38, serial no. SIM00001, on COM1: " + device})
        EXPECT_NE(run.out.find(topic), std::string::npos) << topic << run;
    EXPECT_EQ(run.out.find("udev rule"), std::string::npos) << "no rule for a line not on USB";
    EXPECT_NE(run.out.find("\n" + std::to_string(checks.size()) + " checks, no problem.\n"),
              std::string::npos)
        << run;
}

// The rule and the name of its file are both made from the vendor and product ids, 1234 and abcd.
// The 70 sorts the file before systemd's 73-seat-late.rules, which acts on the uaccess tag. The
// printed command puts the rule in single quotes because the rule itself is full of double ones.
TEST_F(Doctor, AKeyboardOnUsbGetsItsUdevRule) {
    FixtureMachine();
    Keyboard(2, TimedKeyboard::Identity());
    // The fixture's sysfs makes the test's line a USB device.
    machine_->UsbSerial(PtyName(0), {"1-4", "1234", "abcd", "KXR", "KXR keyboard", "0042"});
    const std::string device = Line(0).SlavePath();
    const Run run = Check({"--doctor", "--quiet"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.err, "");
    const std::string rule = "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1234\", "
                             "ATTRS{idProduct}==\"abcd\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", "
                             "TAG+=\"uaccess\"";
    const std::string file = "/etc/udev/rules.d/70-kxr-keyboard-1234-abcd.rules";
    EXPECT_NE(
        run.out.find("ok    COM2: " + device + ", KXR keyboard (1234:abcd, serial 0042): free\n"),
        std::string::npos)
        << run;
    EXPECT_NE(run.out.find("\nThe udev rule for the keyboard (1234:abcd): ModemManager leaves it "
                           "alone, and you may open it from your desktop login\n      " +
                           rule + "\nInstall it in " + file + " and apply it:\n      echo '" +
                           rule + "' | sudo tee " + file +
                           "\n      sudo udevadm control --reload-rules\n      sudo udevadm "
                           "trigger --action=add --subsystem-match=tty\n"),
              std::string::npos)
        << run;
}

TEST_F(Doctor, APortAnotherProgramHoldsNamesItAndFails) {
    // The machine's own process list: the holder is a real process.
    Keyboard(1, TimedKeyboard::Identity());
    // The silent line notes whatever it is sent, which is how the test can tell at the end that
    // the doctor did not probe a port held by another program.
    Silent(2);
    // The holder has to have the line open before Check starts and until it ends. Line(1) is COM2
    // because lines are numbered in the order they were made, not by port.
    DeviceHolder other(Line(1).SlavePath());
    const std::string pid = std::to_string(other.Pid());
    const Run run = Check({"--doctor"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_NE(run.out.find("\nFAIL  COM2: " + Line(1).SlavePath() + ": in use by sleep (pid " +
                           pid + ")\n      fix: close the port in sleep, or end it: kill " + pid +
                           "\n"),
              std::string::npos)
        << run;
    // The keyboard on COM1 is still found and reported; the held port alone makes the status 1.
    EXPECT_NE(run.out.find("\nok    keyboard: KXR38, serial no. SIM00001, on COM1"),
              std::string::npos)
        << run;
    EXPECT_EQ(keyboards_[1]->Received(), "") << "the held line is left alone";
}

// The silent line takes the probe and gives no answer. The port itself is in order, so the missing
// keyboard is the one problem counted.
TEST_F(Doctor, NoKeyboardFails) {
    FixtureMachine();
    Silent(1);
    const Run run = Check({"--doctor", "--quiet"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_NE(run.out.find("\nFAIL  keyboard: none answered\n      fix: plug it in"),
              std::string::npos)
        << run;
    EXPECT_NE(run.out.find(" checks, 1 problem.\n"), std::string::npos) << run;
}

// A keyboard answers on COM1, which leaves the dead link as the one problem. COM3 is named in the
// text of that problem, but "COM3:" with a colon would begin a finding about the port itself, and
// there must be none.
TEST_F(Doctor, ALinkThatLeadsNowhereFails) {
    FixtureMachine();
    Keyboard(1, TimedKeyboard::Identity());
    env_.Link("com3", "/dev/kxr-unplugged");
    const Run run = Check({"--doctor", "--quiet"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_NE(run.out.find("\nFAIL  port links: " + env_.LinksFolder() +
                           "/com3 leads to /dev/kxr-unplugged, which is no device now: COM3 "
                           "opens nothing\n      fix: plug the device in, or rm " +
                           env_.LinksFolder() + "/com3\n"),
              std::string::npos)
        << run;
    // The port list has no device for COM3: the search does not try it, nor does the doctor.
    EXPECT_EQ(run.out.find("COM3:"), std::string::npos) << run;
    EXPECT_NE(run.out.find(" checks, 1 problem.\n"), std::string::npos) << run;
}

TEST_F(Doctor, ASnapFails) {
    FixtureMachine();
    Keyboard(1, TimedKeyboard::Identity());
    // Set after FixtureMachine, which empties the variable; the other way round the program would
    // see no snap.
    moreEnv_["SNAP_NAME"] = "kxr-console";
    const Run run = Check({"--doctor", "--quiet"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_NE(run.out.find("FAIL  confinement: inside the snap kxr-console"), std::string::npos)
        << run;
}

// COM1 would be tried first in a full search. With the port given it is neither probed nor
// mentioned, so its silence does not count as a problem and the status is 0.
TEST_F(Doctor, OnePortOnlyWithPort) {
    FixtureMachine();
    Silent(1);
    Keyboard(2, TimedKeyboard::Identity());
    const Run run = Check({"--doctor", "--port", "2"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.err, "Testing COM2...\n");
    // Holds for the whole report, so the checks of access and links may not name the other port
    // either.
    EXPECT_EQ(run.out.find("COM1"), std::string::npos) << run;
    EXPECT_EQ(keyboards_[0]->Received(), "");
}

TEST_F(Doctor, JsonReadsBack) {
    FixtureMachine();
    Keyboard(1, TimedKeyboard::Identity());
    const Run run = Check({"--doctor", "--json", "--quiet"});
    EXPECT_EQ(run.status, 0) << run;
    const JsonValue json = JsonValue::Parse(run.out);
    // Stops the test here if there is no port, since the next lines read the first one.
    ASSERT_EQ(json["ports"].array.size(), 1u) << run;
    EXPECT_EQ(json["ports"][0]["port"].string, "COM1");
    EXPECT_EQ(json["ports"][0]["device"].string, Line(0).SlavePath());
    EXPECT_TRUE(json["ports"][0]["free"].Is(true));
    // A pseudo-terminal is not on USB, so it has no ids, and without ids there is no udev rule
    // further down.
    EXPECT_TRUE(json["ports"][0]["usb"].IsNull());
    EXPECT_EQ(json["keyboard"]["port"].string, "COM1");
    EXPECT_EQ(json["keyboard"]["model"].string, "KXR38");
    EXPECT_TRUE(json["udevRule"].IsNull());
    EXPECT_TRUE(json["ok"].Is(true));
    // The same number as the exit status, so a program that has just the JSON can tell the
    // outcome.
    EXPECT_EQ(json["status"].number, 0);
    for (const JsonValue& check : json["checks"].array)
        EXPECT_TRUE(check["ok"].Is(true)) << check["topic"].string << ": " << check["text"].string;
}

// The command is refused as bad usage before any search, so the test needs neither a keyboard nor
// the fixture machine. The reason goes to standard error and standard output stays empty, which
// keeps a reader of the report from taking it for one.
TEST_F(Doctor, ACheckOfTheKeyboardWithItIsBadUsage) {
    const Run run = Check({"--doctor", "Led+Al"});
    EXPECT_EQ(run.status, 2) << run;
    EXPECT_NE(run.err.find("--doctor sends no command"), std::string::npos) << run;
    EXPECT_EQ(run.out, "");
}

} // namespace
