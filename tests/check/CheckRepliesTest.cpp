// How kxr-check takes the keyboard's answers when they come late, in pieces, in another form,
// buried in a flood, or not at all because the keyboard was pulled.
#include "CheckWorld.h"

#include <atomic>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The emulator's fault modes: the search judges the probe exactly as the console does.
struct SimCase {
    const char* name;
    std::vector<std::string> simArgs;
    int status;
    std::string out; // the whole report ("" for none)
};
void PrintTo(const SimCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckAgainstFaultySim : public CheckWorld, public testing::WithParamInterface<SimCase> {};

TEST_P(CheckAgainstFaultySim, FindsItWhereTheConsoleWould) {
    ChildProcess& sim = Sim(1, GetParam().simArgs);
    const Run run = Check({"-q", "--wait", "2000", "Led+Al", "Buzzer-"});
    EXPECT_EQ(run.status, GetParam().status) << run;
    EXPECT_EQ(run.out, GetParam().out) << run;
    if (GetParam().status == 3) {
        EXPECT_EQ(run.err, kNotFound + "\n") << run;
        // It got the probe and nothing after it.
        EXPECT_TRUE(sim.WaitForOutput("rx [Status?]", 5s)) << sim.Output();
        sim.Gather(100ms);
        EXPECT_EQ(sim.Count("rx "), 1) << sim.Output();
    }
}

const std::string kPassed = IdentityReport(1) + "[Led+Al] -> [Ok]\n[Buzzer-] -> [Ok]\n";

INSTANTIATE_TEST_SUITE_P(
    Modes, CheckAgainstFaultySim,
    testing::Values(
        SimCase{"plain", {}, 0, kPassed},
        // Well inside the 200 ms of each query; the commands wait up to 2000 ms.
        SimCase{"late_100ms", {"--delay", "100"}, 0, kPassed},
        SimCase{"split_50ms", {"--split", "50"}, 0, kPassed},
        SimCase{"control_bytes",
                {"--control-bytes"},
                0,
                "KXR found on COM1\n"
                "Model: KXR38\u27E8NUL\u27E9\u27E8SOH\u27E9\u27E8BEL\u27E9\u27E8ESC\u27E9\n"
                "Firmware: 1.00\u27E8NUL\u27E9\u27E8SOH\u27E9\u27E8BEL\u27E9\u27E8ESC\u27E9\n"
                "Date: 2026-01-15\u27E8NUL\u27E9\u27E8SOH\u27E9\u27E8BEL\u27E9\u27E8ESC\u27E9\n"
                "Serial no.: SIM00001\u27E8NUL\u27E9\u27E8SOH\u27E9\u27E8BEL\u27E9\u27E8ESC\u27E9\n"
                "[Led+Al] -> [Ok\u27E8NUL\u27E9\u27E8SOH\u27E9\u27E8BEL\u27E9\u27E8ESC\u27E9]\n"
                "[Buzzer-] -> [Ok\u27E8NUL\u27E9\u27E8SOH\u27E9\u27E8BEL\u27E9\u27E8ESC\u27E9]\n"},
        // Beyond the probe's 200 ms, or in a form the probe does not take: not the keyboard.
        SimCase{"late_600ms", {"--delay", "600"}, 3, ""},
        SimCase{"split_600ms", {"--split", "600"}, 3, ""},
        SimCase{"lower_case", {"--lower"}, 3, ""}, SimCase{"crlf", {"--crlf"}, 3, ""},
        SimCase{"silent", {"--silent"}, 3, ""}),
    [](const testing::TestParamInfo<SimCase>& info) { return std::string(info.param.name); });

// A keyboard that answers the search and the queries at once, and [Led+Al] with `script`.
struct ReplyCase {
    const char* name;
    TimedKeyboard::Script script;
    std::vector<std::string> args;
    int status;
    std::string line; // what the report says of [Led+Al], failed checks included
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckCommandReply : public CheckWorld, public testing::WithParamInterface<ReplyCase> {};

TEST_P(CheckCommandReply, IsCollectedUntilABlockEndsTheFrameOrTheWaitIsOver) {
    TimedKeyboard::Answers answers = TimedKeyboard::Identity();
    answers["[Led+Al]"] = GetParam().script;
    Keyboard(1, answers);
    std::vector<std::string> args{"-q", "Led+Al"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Run run = Check(args);
    EXPECT_EQ(run.status, GetParam().status) << run;
    EXPECT_EQ(run.out, IdentityReport(1) + GetParam().line) << run;
    EXPECT_EQ(run.err, "") << run;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CheckCommandReply,
    testing::Values(
        ReplyCase{"at_once", TimedKeyboard::Now("[Ok]"), {}, 0, "[Led+Al] -> [Ok]\n"},
        ReplyCase{
            "late_within_the_wait", {{300ms, "[Ok]"}}, {"--wait", "3000"}, 0, "[Led+Al] -> [Ok]\n"},
        ReplyCase{"late_beyond_the_wait",
                  {{1500ms, "[Ok]"}},
                  {"--wait", "300"},
                  1,
                  "[Led+Al] -> (no reply within 300 ms)\n"},
        ReplyCase{
            "split", {{0ms, "[O"}, {300ms, "k]"}}, {"--wait", "3000"}, 0, "[Led+Al] -> [Ok]\n"},
        ReplyCase{"split_beyond_the_wait",
                  {{0ms, "[O"}, {1500ms, "k]"}},
                  {"--wait", "300"},
                  1,
                  "[Led+Al] -> [O (no complete reply within 300 ms)\n"},
        ReplyCase{"lower_case",
                  TimedKeyboard::Now("[ok]"),
                  {"--reply", "Led+Al=[Ok]"},
                  1,
                  "[Led+Al] -> [ok]\nCheck failed: [Led+Al] expected \"[Ok]\", got \"[ok]\"\n"},
        ReplyCase{"crlf",
                  TimedKeyboard::Now("[Ok]\r\n"),
                  {"--wait", "300"},
                  1,
                  "[Led+Al] -> [Ok]\u27E8CR\u27E9\u27E8LF\u27E9 (no complete reply within 300 "
                  "ms)\n"},
        ReplyCase{"two_frames_in_one_block",
                  TimedKeyboard::Now("[Ok][Led=on]"),
                  {"--reply", "Led+Al=[Ok][Led=on]"},
                  0,
                  "[Led+Al] -> [Ok][Led=on]\n"},
        ReplyCase{"control_bytes",
                  TimedKeyboard::Now(std::string("[Ok\0\x7f]", 6)),
                  {},
                  0,
                  "[Led+Al] -> [Ok\u27E8NUL\u27E9\u27E8DEL\u27E9]\n"}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// The identity queries take their reply as the console's labels do: within 200 ms, one block.
struct IdentityCase {
    const char* name;
    std::string query;
    TimedKeyboard::Script script;
    std::vector<std::string> expect;
    int status;
    std::string report; // from the model line on
};
void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckIdentityReply : public CheckWorld, public testing::WithParamInterface<IdentityCase> {};

TEST_P(CheckIdentityReply, IsShownAsTheValueOrAsReceived) {
    TimedKeyboard::Answers answers = TimedKeyboard::Identity();
    answers[GetParam().query] = GetParam().script;
    Keyboard(1, answers);
    std::vector<std::string> args{"-q"};
    args.insert(args.end(), GetParam().expect.begin(), GetParam().expect.end());
    const Run run = Check(args);
    EXPECT_EQ(run.status, GetParam().status) << run;
    EXPECT_EQ(run.out, "KXR found on COM1\n" + GetParam().report) << run;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CheckIdentityReply,
    testing::Values(
        IdentityCase{"lower_case",
                     "[Model?]",
                     TimedKeyboard::Now("[model=kxr38]"),
                     {"--expect", "model=KXR38"},
                     1,
                     "Model: [model=kxr38]\n"
                     "Check failed: model expected \"KXR38\", got \"[model=kxr38]\"\n"
                     "Firmware: 1.00\nDate: 2026-01-15\nSerial no.: SIM00001\n"},
        IdentityCase{"split_within_200ms",
                     "[Date?]",
                     {{0ms, "[Date=20"}, {30ms, "26-01-15]"}},
                     {"--expect", "date=2026-01-15"},
                     0,
                     "Model: KXR38\nFirmware: 1.00\nDate: 2026-01-15\nSerial no.: SIM00001\n"},
        IdentityCase{"crlf",
                     "[SerialNo?]",
                     TimedKeyboard::Now("[SerialNo=SIM00001]\r\n"),
                     {},
                     0,
                     "Model: KXR38\nFirmware: 1.00\nDate: 2026-01-15\n"
                     "Serial no.: [SerialNo=SIM00001]\u27E8CR\u27E9\u27E8LF\u27E9\n"},
        IdentityCase{"empty_value",
                     "[Firmware?]",
                     TimedKeyboard::Now("[Firmware=]"),
                     {"--expect", "firmware="},
                     0,
                     "Model: KXR38\nFirmware: \nDate: 2026-01-15\nSerial no.: SIM00001\n"},
        IdentityCase{"none",
                     "[Firmware?]",
                     {},
                     {"--expect", "firmware=1.00"},
                     1,
                     "Model: KXR38\nFirmware: (no reply)\n"
                     "Check failed: firmware expected \"1.00\", got no reply\n"
                     "Date: 2026-01-15\nSerial no.: SIM00001\n"}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

// Blocks of numbered frames written without pause, from another program on the same line.
class Flood {
public:
    explicit Flood(Pty& line) : line_(line) {}
    ~Flood() { Stop(); }
    void Start() {
        thread_ = std::thread([this] {
            for (unsigned n = 1; !stop_; ++n) {
                char frame[32];
                std::snprintf(frame, sizeof frame, "[Flood=%06u]", n);
                pending_ += frame;
                if (pending_.size() >= 64) {
                    line_.Write(pending_.substr(0, 64)); // frames cut anywhere
                    pending_.erase(0, 64);
                    std::this_thread::sleep_for(1ms);
                }
            }
        });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    Pty& line_;
    std::string pending_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class CheckUnderFlood : public CheckWorld {};

TEST_F(CheckUnderFlood, FromTheEmulatorEndsWithATrueReportOrNotFound) {
    // The emulator floods from the start: the probe's reply is usually buried, as it is for
    // the console. Whatever the outcome, it comes, and it is told truly.
    Sim(1, {"--flood", "64"});
    const Run run = Check({"-q", "--wait", "300", "Led+Al", "Buzzer+"});
    if (run.status == 3) {
        EXPECT_EQ(run.out, "") << run;
        EXPECT_EQ(run.err, kNotFound + "\n") << run;
        return;
    }
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run;
    EXPECT_EQ(run.out.rfind("KXR found on COM1\n", 0), 0u) << run;
    EXPECT_NE(run.out.find("\n[Led+Al] -> "), std::string::npos) << run;
    EXPECT_NE(run.out.find("\n[Buzzer+] -> "), std::string::npos) << run;
}

TEST_F(CheckUnderFlood, AfterTheIdentityTheReportSaysWhatCameAndWhatFailed) {
    TimedKeyboard::Answers answers = TimedKeyboard::Identity();
    for (const char* command : {"[Led+Al]", "[Buzzer+]", "[Buzzer-]"})
        answers[command] = TimedKeyboard::Now("[Ok]");
    TimedKeyboard& keyboard = Keyboard(1, answers);
    Flood flood(Line(0));

    ChildProcess check(
        CheckBinary(),
        {"-q", "--wait", "300", "--reply", "Buzzer-=[Ok]", "Led+Al", "Buzzer+", "Buzzer-"},
        env_.Env(), ChildProcess::Errors::Apart);
    // From the first command on (the next ones may follow at once: [Led+Al] is answered at once).
    const std::string before = "[Status?][Model?][Firmware?][Date?][SerialNo?][Led+Al]";
    ASSERT_EQ(keyboard.WaitFor(before.size(), 20s).substr(0, before.size()), before);
    flood.Start();
    const int status = check.WaitForExit(60s);
    flood.Stop();
    check.Gather(10s);
    const std::string& out = check.Output();

    ASSERT_TRUE(status == 0 || status == 1) << status << "\n" << out << check.ErrorOutput();
    EXPECT_EQ(out.rfind(IdentityReport(1), 0), 0u) << out;
    std::size_t at = 0;
    for (const char* command : {"\n[Led+Al] -> ", "\n[Buzzer+] -> ", "\n[Buzzer-] -> "}) {
        at = out.find(command, at);
        EXPECT_NE(at, std::string::npos) << command << " not reported in order\n" << out;
    }
    // The reply check is told when it failed; it can pass only on the exact reply.
    const bool failed =
        out.find("Check failed: [Buzzer-] expected \"[Ok]\", got ") != std::string::npos;
    const bool exact = out.find("\n[Buzzer-] -> [Ok]\n") != std::string::npos;
    EXPECT_NE(failed, exact) << out;
    if (status == 0) {
        EXPECT_TRUE(exact) << out;
    }
}

// The keyboard is pulled while the check waits for `trigger`'s reply.
struct PullCase {
    const char* name;
    std::string trigger; // not answered: the keyboard goes instead
    std::string report;  // from the model line on
};
void PrintTo(const PullCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckPulledKeyboard : public CheckWorld, public testing::WithParamInterface<PullCase> {};

TEST_P(CheckPulledKeyboard, EndsAtOnceWithStatus4) {
    TimedKeyboard::Answers answers = TimedKeyboard::Identity();
    answers["[Led+Al]"] = TimedKeyboard::Now("[Ok]");
    answers.erase(GetParam().trigger);
    TimedKeyboard& keyboard = Keyboard(1, answers);
    // A wait far longer than the test would let a check that missed the loss hang about.
    ChildProcess check(CheckBinary(), {"-q", "--wait", "60000", "Led+Al", "Buzzer+", "Buzzer-"},
                       env_.Env(), ChildProcess::Errors::Apart);
    const std::string sent = "[Status?][Model?][Firmware?][Date?][SerialNo?][Led+Al][Buzzer+]";
    const std::string upTo =
        sent.substr(0, sent.find(GetParam().trigger) + GetParam().trigger.size());
    ASSERT_EQ(keyboard.WaitFor(upTo.size(), 20s), upTo);

    keyboard.Stop();
    Line(0).CloseMaster();
    Line(0).CloseSlave();

    EXPECT_EQ(check.WaitForExit(20s), 4) << check.Output() << check.ErrorOutput();
    check.Gather(10s);
    EXPECT_EQ(check.Output(), "KXR found on COM1\n" + GetParam().report);
    // Only the loss: nothing was tried on the lost line afterwards.
    EXPECT_EQ(check.ErrorOutput(), "KXR lost on COM1\n");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CheckPulledKeyboard,
    testing::Values(PullCase{"during_a_query", "[Date?]",
                             "Model: KXR38\nFirmware: 1.00\nDate: (no reply)\n"},
                    PullCase{"during_a_command", "[Buzzer+]",
                             "Model: KXR38\nFirmware: 1.00\nDate: 2026-01-15\n"
                             "Serial no.: SIM00001\n[Led+Al] -> [Ok]\n[Buzzer+] -> (line "
                             "lost)\n"}),
    [](const testing::TestParamInfo<PullCase>& info) { return std::string(info.param.name); });

} // namespace
