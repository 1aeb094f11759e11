// kxr-check --all on a bench of keyboards: the real program against emulators and scripted
// keyboards on pseudo-terminals in a links folder of the test's own, every keyboard found and
// checked in one run.
#include "CheckWorld.h"
#include "DeviceHolder.h"
#include "JsonValue.h"

#include <csignal>
#include <fstream>
#include <regex>

using namespace std::chrono_literals;

namespace {

class CheckAll : public CheckWorld {};

// What the emulator's report says of its keyboard with serial number `serial` on COM `com`.
std::string SimReport(int com, const std::string& serial) {
    return "KXR found on COM" + std::to_string(com) +
           "\nModel: KXR38\nFirmware: 1.00\nDate: 2026-01-15\nSerial no.: " + serial +
           "\n[Led+Al] -> [Ok]\n[Buzzer+] -> [Ok]\n";
}

TEST_F(CheckAll, EightEmulatorsTwoSilentOneInLowerCaseAllFoundAndCheckedInOneRun) {
    // COM number -> serial number; none for an emulator that is not the keyboard to the search.
    const std::vector<std::pair<int, std::vector<std::string>>> bench = {
        {1, {"--serial", "A0001"}}, {2, {"--silent"}},          {3, {"--serial", "A0003"}},
        {4, {"--lower"}},           {5, {"--silent"}},          {6, {"--serial", "A0006"}},
        {7, {"--serial", "A0007"}}, {8, {"--serial", "A0008"}},
    };
    std::vector<ChildProcess*> sims;
    for (const auto& [com, args] : bench)
        sims.push_back(&Sim(com, args));

    const Run run = Check({"--all", "Led+Al", "Buzzer+"});

    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, SimReport(1, "A0001") + "\n" + SimReport(3, "A0003") + "\n" +
                           SimReport(6, "A0006") + "\n" + SimReport(7, "A0007") + "\n" +
                           SimReport(8, "A0008"))
        << run;
    std::string testing;
    for (int com = 1; com <= 8; ++com)
        testing += "Testing COM" + std::to_string(com) + "...\n";
    EXPECT_EQ(run.err, testing) << run;
    for (std::size_t i = 0; i < bench.size(); ++i) {
        ChildProcess& sim = *sims[i];
        const bool keyboard = bench[i].second.front() == "--serial";
        SCOPED_TRACE("COM" + std::to_string(bench[i].first));
        if (!keyboard) {
            // The probe, and nothing after it.
            ASSERT_TRUE(sim.WaitForOutput("rx [Status?]", 5s)) << sim.Output();
            sim.Gather(100ms);
            EXPECT_EQ(sim.Count("rx "), 1) << sim.Output();
            continue;
        }
        ASSERT_TRUE(sim.WaitForOutput("rx [Buzzer+]", 10s)) << sim.Output();
        std::size_t at = 0;
        for (const char* frame : {"[Status?]", "[Model?]", "[Firmware?]", "[Date?]", "[SerialNo?]",
                                  "[Led+Al]", "[Buzzer+]"}) {
            at = sim.Output().find(std::string("rx ") + frame, at);
            ASSERT_NE(at, std::string::npos) << frame << " not received in order\n" << sim.Output();
        }
        EXPECT_EQ(sim.Count("rx "), 7) << sim.Output();
    }
}

// A keyboard whose line goes after the reply to its last command came whole, while the run still
// waits for another keyboard: its run ends lost (the bench's status 4), and its command keeps
// the reply.
TEST_F(CheckAll, AKeyboardLostAfterItsLastReplyWhileTheRunWaitsForAnotherIsLost) {
    TimedKeyboard::Answers answers = TimedKeyboard::Identity();
    TimedKeyboard& gone = Keyboard(1, answers);
    // The other keyboard never answers the command: the run waits for it until the command's
    // wait is over.
    TimedKeyboard& slow = Keyboard(2, answers);
    ChildProcess check(CheckBinary(), {"--all", "--json", "-q", "--wait", "5000", "Led+Al"},
                       env_.Env(), ChildProcess::Errors::Apart);
    const std::string upTo = "[Status?][Model?][Firmware?][Date?][SerialNo?][Led+Al]";
    ASSERT_EQ(gone.WaitFor(upTo.size(), 20s), upTo);
    ASSERT_EQ(slow.WaitFor(upTo.size(), 20s), upTo);
    // COM1's reply, read by the check before the line goes (a hang-up drops what is unread). The
    // check is held while the reply goes into the line, so that an empty line afterwards means
    // that the check has read it.
    gone.Stop();
    ASSERT_EQ(::kill(check.Pid(), SIGSTOP), 0);
    Line(0).Write("[Ok]");
    const bool arrived = Line(0).WaitUntilWaiting(4, 5s);
    ASSERT_EQ(::kill(check.Pid(), SIGCONT), 0);
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(Line(0).WaitUntilTaken(5s));
    Line(0).CloseMaster();
    Line(0).CloseSlave();

    const int status = check.WaitForExit(60s);
    check.Gather(10s);
    ASSERT_EQ(status, 4) << check.Output() << check.ErrorOutput();
    EXPECT_EQ(check.ErrorOutput(), "KXR lost on COM1\n");
    const JsonValue json = JsonValue::Parse(check.Output());
    const JsonValue& keyboards = json["keyboards"];
    ASSERT_EQ(keyboards.array.size(), 2u) << check.Output();
    const JsonValue& lost = keyboards[0];
    EXPECT_EQ(lost["port"].string, "COM1");
    EXPECT_EQ(lost["status"].number, 4);
    EXPECT_EQ(lost["error"].string, "KXR lost on COM1");
    ASSERT_EQ(lost["commands"].array.size(), 1u);
    EXPECT_EQ(lost["commands"][0]["reply"].string, "[Ok]");
    EXPECT_TRUE(lost["commands"][0]["complete"].Is(true));
    EXPECT_EQ(keyboards[1]["status"].number, 1) << "COM2's command had no reply";
    EXPECT_EQ(json["lost"].number, 1);
    EXPECT_EQ(json["status"].number, 4);
}

TEST_F(CheckAll, OneKeyboardFailingAndOnePulledLeaveTheOthersUnaffected) {
    const auto keyboard = [](const std::string& firmware, const std::string& serial) {
        TimedKeyboard::Answers answers = TimedKeyboard::Identity();
        answers["[Firmware?]"] = TimedKeyboard::Now("[Firmware=" + firmware + "]");
        answers["[SerialNo?]"] = TimedKeyboard::Now("[SerialNo=" + serial + "]");
        answers["[Led+Al]"] = TimedKeyboard::Now("[Ok]");
        return answers;
    };
    TimedKeyboard& first = Keyboard(1, keyboard("1.00", "A0001"));
    Keyboard(2, keyboard("0.99", "A0002"));
    TimedKeyboard::Answers pulledAnswers = keyboard("1.00", "A0003");
    pulledAnswers.erase("[Date?]");
    TimedKeyboard& pulled = Keyboard(3, pulledAnswers);
    TimedKeyboard& last = Keyboard(4, keyboard("1.00", "A0004"));
    const std::string record = env_.RuntimeDir() + "/bench.csv";

    ChildProcess check(CheckBinary(),
                       {"--all", "--json", "-q", "--record", record, "--expect", "firmware=1.00",
                        "--reply", "Led+Al=[Ok]", "--station-id", "B1", "--operator", "tester",
                        "Led+Al"},
                       env_.Env(), ChildProcess::Errors::Apart);
    // COM3 is pulled while its identity query waits for the reply to [Date?].
    const std::string upTo = "[Status?][Model?][Firmware?][Date?]";
    ASSERT_EQ(pulled.WaitFor(upTo.size(), 20s), upTo);
    pulled.Stop();
    Line(2).CloseMaster();
    Line(2).CloseSlave();

    const int status = check.WaitForExit(60s);
    check.Gather(10s);
    ASSERT_EQ(status, 4) << check.Output() << check.ErrorOutput();
    EXPECT_EQ(check.ErrorOutput(), "KXR lost on COM3\n");

    // The report reads back: a run's own object per keyboard, in COM order.
    ASSERT_EQ(check.Output().find('\n'), check.Output().size() - 1) << check.Output();
    const JsonValue json = JsonValue::Parse(check.Output());
    const JsonValue& keyboards = json["keyboards"];
    ASSERT_EQ(keyboards.array.size(), 4u) << check.Output();
    const struct {
        const char* port;
        const char* firmware;
        const char* serial; // nullptr: none came
        int status;
    } expected[] = {
        {"COM1", "1.00", "A0001", 0},
        {"COM2", "0.99", "A0002", 1},
        {"COM3", "1.00", nullptr, 4},
        {"COM4", "1.00", "A0004", 0},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const JsonValue& k = keyboards[i];
        SCOPED_TRACE(expected[i].port);
        EXPECT_EQ(k["port"].string, expected[i].port);
        EXPECT_EQ(k["model"].string, "KXR38");
        EXPECT_EQ(k["firmware"].string, expected[i].firmware);
        EXPECT_EQ(k["status"].number, expected[i].status);
        EXPECT_TRUE(k["ok"].Is(expected[i].status == 0));
        if (!expected[i].serial) {
            EXPECT_TRUE(k["date"].IsNull());
            EXPECT_TRUE(k["serial"].IsNull());
            EXPECT_TRUE(k["commands"].array.empty());
            EXPECT_EQ(k["error"].string, "KXR lost on COM3");
            continue;
        }
        EXPECT_EQ(k["date"].string, "2026-01-15");
        EXPECT_EQ(k["serial"].string, expected[i].serial);
        ASSERT_EQ(k["commands"].array.size(), 1u);
        EXPECT_EQ(k["commands"][0]["reply"].string, "[Ok]");
        EXPECT_TRUE(k["commands"][0]["complete"].Is(true));
        EXPECT_TRUE(k["error"].IsNull());
    }
    EXPECT_EQ(keyboards[1]["checks"][0]["field"].string, "firmware");
    EXPECT_EQ(keyboards[1]["checks"][0]["actual"].string, "0.99");
    EXPECT_TRUE(keyboards[1]["checks"][0]["ok"].Is(false));
    EXPECT_EQ(json["found"].number, 4);
    EXPECT_EQ(json["passed"].number, 2);
    EXPECT_EQ(json["failed"].number, 1);
    EXPECT_EQ(json["lost"].number, 1);
    EXPECT_TRUE(json["unopened"].array.empty());
    EXPECT_EQ(json["status"].number, 4);
    EXPECT_TRUE(json["error"].IsNull());

    // The keyboards beside the pulled one got everything, in order.
    for (TimedKeyboard* other : {&first, &last})
        EXPECT_EQ(other->Received(), "[Status?][Model?][Firmware?][Date?][SerialNo?][Led+Al]");

    // One row per keyboard, under the header of the new file.
    const std::vector<std::string> lines = Lines(record);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "time,port,model,firmware,date,serial,result,plan,failed step,station,operator");
    const std::string time = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)";
    const char* rows[] = {",COM1,KXR38,1.00,2026-01-15,A0001,pass,,,B1,tester",
                          ",COM2,KXR38,0.99,2026-01-15,A0002,fail,,firmware,B1,tester",
                          ",COM3,KXR38,1.00,,,lost,,.*,B1,tester",
                          ",COM4,KXR38,1.00,2026-01-15,A0004,pass,,,B1,tester"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(std::regex_match(lines[i + 1], std::regex(time + rows[i]))) << lines[i + 1];
    // All rows carry the run's one time.
    EXPECT_EQ(lines[1].substr(0, 20), lines[4].substr(0, 20));
}

TEST_F(CheckAll, APortHeldByAnotherProgramIsNamedOnceAfterTheKeyboards) {
    Sim(1, {"--serial", "A0001"});
    ChildProcess& held = Sim(2);
    DeviceHolder other(SimDevice(2));
    Silent(3);

    const Run run = Check({"--all", "-q", "Led+Al", "Buzzer+"});

    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, SimReport(1, "A0001") + "\nCOM2: " + SimDevice(2) +
                           ": in use by sleep (pid " + std::to_string(other.Pid()) + ")\n")
        << run;
    EXPECT_EQ(run.err, "") << run;
    held.Gather(100ms);
    EXPECT_EQ(held.Count("rx "), 0) << held.Output();
}

TEST_F(CheckAll, WhenNoneAnswersItSaysWhyAsASingleRunDoesAndRecordsOneRow) {
    ChildProcess& held = Sim(1);
    DeviceHolder other(SimDevice(1));
    Silent(2);
    Sim(3, {"--lower"});
    const std::string record = env_.RuntimeDir() + "/bench.csv";
    const std::string why = kNotFound + "\n\nCOM1: " + SimDevice(1) + ": in use by sleep (pid " +
                            std::to_string(other.Pid()) + ")";

    const Run run = Check({"--all", "--record", record, "Led+Al"});
    EXPECT_EQ(run.status, 3) << run;
    EXPECT_EQ(run.out, "") << run;
    EXPECT_EQ(run.err, "Testing COM1...\nTesting COM2...\nTesting COM3...\n" + why + "\n") << run;

    const Run json = Check({"--all", "--json", "-q"});
    EXPECT_EQ(json.status, 3) << json;
    const JsonValue nothing = JsonValue::Parse(json.out);
    EXPECT_TRUE(nothing["keyboards"].array.empty());
    EXPECT_EQ(nothing["found"].number, 0);
    EXPECT_EQ(nothing["status"].number, 3);
    EXPECT_EQ(nothing["error"].string, why);
    ASSERT_EQ(nothing["unopened"].array.size(), 1u);

    const std::vector<std::string> lines = Lines(record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,,,,,,not found,,,[^,]+,[^,]+)")))
        << lines[1];
    held.Gather(100ms);
    EXPECT_EQ(held.Count("rx "), 0) << held.Output();
}

} // namespace
