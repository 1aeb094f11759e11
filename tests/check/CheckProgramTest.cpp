// kxr-check as a production line runs it: the real program against the keyboard emulator and
// silent lines in a links folder of the test's own.
#include "CheckWorld.h"
#include "DeviceHolder.h"
#include "JsonValue.h"
#include "Picocom.h"

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the program on numbered lines with an emulator, a silent peer or nothing behind them, and
// judges it by its exit status, its two output streams and its record file. A test sets up its
// lines first, then runs the program, then asks the peers what reached them, which shows the ports
// that had to be left alone. The statuses keep one meaning throughout: 0 for success, 1 for a
// failed check, 2 for a run refused before anything is sent, 3 for no keyboard found.
class CheckProgram : public CheckWorld {};

// Ports are tried in rising order and the search ends at the first keyboard, so COM1 and COM2 get
// a probe and COM4, after the keyboard, gets nothing.
TEST_F(CheckProgram, FindsTheKeyboardOnItsNumberAmongSilentPorts) {
    TimedKeyboard& first = Silent(1);
    TimedKeyboard& second = Silent(2);
    ChildProcess& sim = Sim(3);
    TimedKeyboard& after = Silent(4);

    // Three ways to write a command: without brackets, which are then added; with them, sent as it
    // is; and with '#', which --key fills in, so "Led-#" goes out as [Led-45].
    const Run run = Check({"Led+Al", "[Buzzer+]", "Led-#", "--key", "45"});

    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, IdentityReport(3) + "[Led+Al] -> [Ok]\n"
                                           "[Buzzer+] -> [Ok]\n"
                                           "[Led-45] -> [Ok]\n")
        << run;
    // Progress goes to standard error and the report to standard output, so a script can read the
    // report without filtering it.
    EXPECT_EQ(run.err, "Testing COM1...\nTesting COM2...\nTesting COM3...\n") << run;
    // Only the probe: the identity queries wait until a port has proved to be the keyboard.
    EXPECT_EQ(first.Received(), "[Status?]");
    EXPECT_EQ(second.Received(), "[Status?]");
    EXPECT_EQ(after.Received(), "") << "a port after the keyboard was probed";
    // The keyboard got the probe, the four queries and the commands, in this order.
    ASSERT_TRUE(sim.WaitForOutput("rx [Led-45]", 10s)) << sim.Output();
    std::size_t at = 0;
    for (const char* frame : {"[Status?]", "[Model?]", "[Firmware?]", "[Date?]", "[SerialNo?]",
                              "[Led+Al]", "[Buzzer+]", "[Led-45]"}) {
        // Each search starts where the last frame was found, so a frame that came too early is not
        // accepted. The assertion must stop the loop, as npos is no place to search on from.
        at = sim.Output().find(std::string("rx ") + frame, at);
        ASSERT_NE(at, std::string::npos) << frame << " not received in order\n" << sim.Output();
    }
}

// Two emulators answer on this machine, told apart by their serial numbers: A0005 in the report
// shows which one was asked, though COM2 comes first in order.
TEST_F(CheckProgram, WithAPortOnlyThatPortIsProbed) {
    ChildProcess& other = Sim(2, {"--serial", "A0002"});
    Sim(5, {"--serial", "A0005"});

    const Run run = Check({"--port", "5", "Buzzer/"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, "KXR found on COM5\nModel: KXR38\nFirmware: 1.00\nDate: 2026-01-15\n"
                       "Serial no.: A0005\n[Buzzer/] -> [Ok]\n")
        << run;
    EXPECT_EQ(run.err, "Testing COM5...\n") << run;

    // A port with nothing behind it: not found, and why.
    const Run none = Check({"--port", "4"});
    EXPECT_EQ(none.status, 3) << none;
    EXPECT_EQ(none.out, "") << none;
    EXPECT_EQ(none.err, "Testing COM4...\n" + kNotFound + "\n\nCOM4: no such device\n") << none;

    // The emulator's log reaches the test with a delay. Reading on for a moment before counting
    // keeps a zero from meaning only that the line had not been read yet.
    other.Gather(100ms);
    EXPECT_EQ(other.Count("rx "), 0) << other.Output();
}

TEST_F(CheckProgram, QuietLeavesOutTheProgressButNotWhyNothingWasFound) {
    Silent(1);
    Sim(2);
    const Run found = Check({"--quiet"});
    EXPECT_EQ(found.status, 0) << found;
    EXPECT_EQ(found.out, IdentityReport(2)) << found;
    EXPECT_EQ(found.err, "") << found;

    // COM1 opens but stays silent, so there is no reason to add below the message, unlike a port
    // without a device, which gets a line of its own.
    const Run none = Check({"-q", "--port", "1"});
    EXPECT_EQ(none.status, 3) << none;
    EXPECT_EQ(none.err, kNotFound + "\n") << none;
}

struct StatusCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out; // a part of standard output ("" for none at all)
    std::string err; // a part of standard error ("" for none at all)
    bool sends;      // whether anything reaches the ports
};
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

// The emulator on COM2 behind a silent COM1.
class CheckExitStatus : public CheckWorld, public testing::WithParamInterface<StatusCase> {};

// Besides the status, each case fixes which of the two streams speaks and whether the ports were
// touched at all, for a script that relies on any of these.
TEST_P(CheckExitStatus, TellsAScriptWhatHappened) {
    TimedKeyboard& silent = Silent(1);
    ChildProcess& sim = Sim(2);
    const StatusCase& c = GetParam();

    const Run run = Check(c.args);

    EXPECT_EQ(run.status, c.status) << run;
    // Emptiness needs its own comparison: find() of an empty text succeeds on whatever was
    // printed, so it would let unwanted output pass.
    if (c.out.empty())
        EXPECT_EQ(run.out, "") << run;
    else
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run;
    if (c.err.empty())
        EXPECT_EQ(run.err, "") << run;
    else
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run;
    sim.Gather(100ms);
    // The left side is true when neither port got anything. One port is enough to count as
    // sending: in "not_found" only the silent COM1 is probed, which makes it false, and that
    // equals !sends.
    EXPECT_EQ(silent.Received().empty() && sim.Count("rx ") == 0, !c.sends) << sim.Output();
}

// Options may stand before or after the commands, and --reply takes its command with or without
// brackets. The unwritable record is among the cases that send nothing: it is found out before the
// search, so no keyboard is tested without its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckExitStatus,
    testing::Values(
        StatusCase{"passed",
                   {"--expect", "firmware=1.00", "--expect", "model=KXR38", "--reply",
                    "Led+Al=[Ok]", "Led+Al"},
                   0,
                   IdentityReport(2) + "[Led+Al] -> [Ok]\n",
                   "Testing COM1...\nTesting COM2...\n",
                   true},
        StatusCase{"field_check_failed",
                   {"--expect", "serial=SIM00002", "--quiet"},
                   1,
                   "Serial no.: SIM00001\nCheck failed: serial expected \"SIM00002\", got "
                   "\"SIM00001\"\n",
                   "",
                   true},
        StatusCase{"reply_check_failed",
                   {"Led/Al", "--reply", "[Led/Al]=[Ok]", "-q"},
                   1,
                   "[Led/Al] -> [Unknown]\nCheck failed: [Led/Al] expected \"[Ok]\", got "
                   "\"[Unknown]\"\n",
                   "",
                   true},
        StatusCase{"bad_usage", {"Led+#", "--key", "12"}, 2, "", "Usage: kxr-check", false},
        StatusCase{"record_not_writable",
                   {"--record", "/nonexistent-kxr/line.csv", "Led+Al"},
                   2,
                   "",
                   "kxr-check: cannot write the record /nonexistent-kxr/line.csv: ",
                   false},
        StatusCase{"help", {"--help"}, 0, "Usage: kxr-check [options] [COMMAND...]", "", false},
        StatusCase{"version", {"--version"}, 0, "kxr-check 0.80\n", "", false},
        StatusCase{"not_found", {"--port", "1", "Led+Al"}, 3, "", kNotFound, true}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// One check passes and one fails on purpose: the firmware is set to what is expected, while
// [Led+99] is answered [Unknown].
TEST_F(CheckProgram, JsonIsOneObjectThatReadsBack) {
    Sim(1, {"--firmware", "2.10"});
    const Run run = Check({"--json", "-q", "Led+Al", "Led+99", "--expect", "firmware=2.10",
                           "--reply", "Led+99=[Ok]"});
    EXPECT_EQ(run.status, 1) << run;
    // The only newline is the last character, so a script can read the result as a single line.
    ASSERT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run;
    const JsonValue json = JsonValue::Parse(run.out);
    EXPECT_EQ(json["port"].string, "COM1");
    EXPECT_EQ(json["model"].string, "KXR38");
    EXPECT_EQ(json["firmware"].string, "2.10");
    EXPECT_EQ(json["date"].string, "2026-01-15");
    EXPECT_EQ(json["serial"].string, "SIM00001");
    const JsonValue& commands = json["commands"];
    ASSERT_EQ(commands.array.size(), 2u);
    EXPECT_EQ(commands[0]["command"].string, "[Led+Al]");
    EXPECT_EQ(commands[0]["reply"].string, "[Ok]");
    EXPECT_TRUE(commands[0]["complete"].Is(true));
    EXPECT_EQ(commands[0]["ms"].type, JsonValue::Type::Number);
    EXPECT_GE(commands[0]["ms"].number, 0);
    EXPECT_EQ(commands[1]["command"].string, "[Led+99]");
    EXPECT_EQ(commands[1]["reply"].string, "[Unknown]");
    // Passed checks are listed here too, whereas the text report mentions only the failed ones.
    const JsonValue& checks = json["checks"];
    ASSERT_EQ(checks.array.size(), 2u);
    EXPECT_EQ(checks[0]["field"].string, "firmware");
    EXPECT_EQ(checks[0]["expected"].string, "2.10");
    EXPECT_EQ(checks[0]["actual"].string, "2.10");
    EXPECT_TRUE(checks[0]["ok"].Is(true));
    EXPECT_EQ(checks[1]["command"].string, "[Led+99]");
    EXPECT_EQ(checks[1]["expected"].string, "[Ok]");
    EXPECT_EQ(checks[1]["actual"].string, "[Unknown]");
    EXPECT_TRUE(checks[1]["ok"].Is(false));
    // One failed check is enough to make the whole result false; "status" repeats the exit status
    // for a reader who has only the output.
    EXPECT_TRUE(json["ok"].Is(false));
    EXPECT_EQ(json["status"].number, 1);
    EXPECT_TRUE(json["error"].IsNull());

    // Not found: still one object, for a script that reads only the output.
    const Run none = Check({"--json", "-q", "--port", "9"});
    EXPECT_EQ(none.status, 3) << none;
    const JsonValue nothing = JsonValue::Parse(none.out);
    EXPECT_TRUE(nothing["port"].IsNull());
    EXPECT_TRUE(nothing["serial"].IsNull());
    EXPECT_TRUE(nothing["ok"].Is(false));
    EXPECT_EQ(nothing["status"].number, 3);
    // The same text as on standard error, with the reason for the port, but without the final
    // newline.
    EXPECT_EQ(nothing["error"].string, kNotFound + "\n\nCOM9: no such device");
}

// Three runs share one record file: each adds its row, the one that finds no keyboard included,
// and only the first writes the header.
TEST_F(CheckProgram, TheRecordGetsItsHeaderOnceAndARowPerKeyboard) {
    // The space in the name shows that the path is used as one piece.
    const std::string record = env_.RuntimeDir() + "/line 3.csv";
    // Keyboards one after another on the same port, then none.
    for (const char* serial : {"A0001", "A0002"}) {
        ChildProcess& sim = Sim(1, {"--serial", serial});
        const Run run = Check({"-q", "--record", record, "--station-id", "L3", "--operator",
                               "Anna Rossi", "Led+Al"});
        EXPECT_EQ(run.status, 0) << run;
        // The emulator has to go before the next one takes the same port. The check after it looks
        // at the link itself and does not follow it, so a link left pointing at nothing would be
        // noticed as well.
        sim.Terminate();
        ASSERT_FALSE(fs::exists(fs::symlink_status(env_.LinksFolder() + "/com1")));
    }
    const Run none = Check({"-q", "--record", record});
    EXPECT_EQ(none.status, 3) << none;

    const std::vector<std::string> lines = Lines(record);
    // The header, two passes and one row for the run that found nothing. It must hold before the
    // lines are indexed below.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "time,port,model,firmware,date,serial,result,plan,failed step,station,operator");
    // The time is in UTC, to the second, and ends in Z, unlike the local times with an offset in a
    // plan's JSON report.
    const std::string time = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)";
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(time + ",COM1,KXR38,1.00,2026-01-15,A0001,pass,,,L3,Anna Rossi")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(time + ",COM1,KXR38,1.00,2026-01-15,A0002,pass,,,L3,Anna Rossi")))
        << lines[2];
    // Without --station-id and --operator: the host's name and the user's.
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(time + ",,,,,,not found,,,[^,]+,[^,]+")))
        << lines[3];
}

TEST_F(CheckProgram, APortHeldByAnotherProgramIsNamedAndLeftAlone) {
    ChildProcess& sim = Sim(2);
    // Taken after the emulator has made the device and before the check starts. The holding
    // process is a sleep, hence the name expected in the message.
    DeviceHolder other(SimDevice(2));
    const Run run = Check({"Led+Al"});
    EXPECT_EQ(run.status, 3) << run;
    EXPECT_EQ(run.err, "Testing COM2...\n" + kNotFound + "\n\nCOM2: " + SimDevice(2) +
                           ": in use by sleep (pid " + std::to_string(other.Pid()) + ")\n")
        << run;
    // The held port is passed over without even a probe, so the emulator behind it must have
    // logged nothing.
    sim.Gather(100ms);
    EXPECT_EQ(sim.Count("rx "), 0) << sim.Output();
}

TEST_F(CheckProgram, APortPicocomHoldsIsNamedAndLeftAlone) {
    // picocom locks the line it opens (flock): the check passes it over and names it.
    ChildProcess& sim = Sim(2);
    Picocom picocom(SimDevice(2));
    // Until picocom is ready it may not hold its lock yet, and the check could then open the port
    // and find the keyboard.
    ASSERT_TRUE(picocom.WaitReady()) << picocom.Screen();
    const Run run = Check({"Led+Al"});
    EXPECT_EQ(run.status, 3) << run;
    EXPECT_NE(run.err.find("COM2: " + SimDevice(2) + ": in use by picocom (pid " +
                           std::to_string(picocom.Pid()) + ")"),
              std::string::npos)
        << run;
    sim.Gather(100ms);
    EXPECT_EQ(sim.Count("rx "), 0) << sim.Output();
    // -1 means that picocom is still running: the check did not disturb the program that had the
    // line first.
    EXPECT_EQ(picocom.WaitForExit(0ms), -1) << "picocom lost its line: " << picocom.Screen();
}

// The advice depends on who is refused: a user outside the device's group is told to join it, the
// owner to change the mode. Which of the two is tested depends on whether the tests run as root.
TEST_F(CheckProgram, APortTheUserMayNotOpenIsNamedWithWhatToDo) {
    TimedKeyboard& keyboard = Keyboard(1, TimedKeyboard::Identity());
    const std::string device = Line(0).SlavePath();
    struct stat st {};
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    Run run;
    std::string hint;
    if (::geteuid() == 0) {
        // Root opens every device: the check runs as a user without rights to it, whose
        // links folder it is, and in none of its groups, whose members may open it.
        for (const std::string& mine : {env_.RuntimeDir(), env_.LinksFolder()})
            ASSERT_EQ(::chown(mine.c_str(), 65534, 65534), 0) << mine;
        // Owner and group keep their access and all others lose it, so group membership is what
        // decides.
        ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
        // If the device belonged to this group, the user chosen below would be let in and the
        // refusal would not happen.
        ASSERT_NE(st.st_gid, 65534u);
        // Changes user and group and drops the supplementary groups before it starts the check; a
        // group kept from root could still open the device.
        run = RunProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                              CheckBinary(), "Led+Al"});
        const group* owner = ::getgrgid(st.st_gid);
        ASSERT_NE(owner, nullptr);
        // Copied at once, because getgrgid() returns a record that a later call may overwrite.
        const std::string name = owner->gr_name;
        hint = "join the group " + name + " that owns " + device + " (sudo usermod -a -G " + name +
               " $USER) and log in again";
    } else {
        // The user's own line, shut even to its owner.
        ASSERT_EQ(::chmod(device.c_str(), 0), 0);
        // Without root rights a mode of 0 shuts out the owner as well, so the check can run as the
        // current user.
        run = Check({"Led+Al"});
        hint = "let yourself in: chmod u+rw " + device;
    }
    EXPECT_EQ(run.status, 3) << run;
    EXPECT_NE(
        run.err.find(kNotFound + "\n\nCOM1: " + device + ": permission denied; " + hint + "\n"),
        std::string::npos)
        << run;
    EXPECT_EQ(keyboard.Received(), "");
}

} // namespace
