// kxr-check --plan: the real program runs test plans against scripted keyboards on
// pseudo-terminals; what it did is read back from its JSON report and its text.
#include "CheckWorld.h"
#include "FrameScanner.h"
#include "JsonValue.h"
#include "LinePeer.h"

#include <fcntl.h>
#include <fstream>
#include <regex>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A keyboard that answers a frame by its turn: the first time with the first script, the second
// time with the second, and from the last on with the last; a frame it does not know, or an
// empty script, is not answered.
class TurnsKeyboard : public LinePeer {
public:
    using Turns = std::map<std::string, std::vector<TimedKeyboard::Script>>;

    // Start() runs in this body, after turns_, count_ and frames_ are built, because Answer() uses
    // all three. From the base constructor the override could not be reached yet.
    TurnsKeyboard(Pty& pty, Turns turns) : LinePeer(pty), turns_(std::move(turns)) { Start(); }
    // Stopped here and not left to the base: the members are destroyed between this body and the
    // base destructor, and Answer() must not run on them then.
    ~TurnsKeyboard() override { Stop(); }

    // Each list holds one script, so a query gets the same reply however often it is asked. Tests
    // add their commands to the returned map, or replace an entry, before they build the keyboard.
    static Turns Identity(const std::string& serial, const std::string& firmware) {
        return {{"[Status?]", {TimedKeyboard::Now("[Ready]")}},
                {"[Model?]", {TimedKeyboard::Now("[Model=KXR38]")}},
                {"[Firmware?]", {TimedKeyboard::Now("[Firmware=" + firmware + "]")}},
                {"[Date?]", {TimedKeyboard::Now("[Date=2026-01-15]")}},
                {"[SerialNo?]", {TimedKeyboard::Now("[SerialNo=" + serial + "]")}}};
    }

protected:
    // Gathers the scripts of the frames found in this piece of input into one list, in the order
    // of the frames, so two commands that arrive together are both answered.
    std::vector<Write> Answer(const std::string& received) override {
        std::vector<Write> play;
        frames_.Scan(received, [&](const std::string& frame) {
            const auto it = turns_.find(frame);
            // The return leaves only the lambda: later frames of the same input are still
            // answered. The empty list must be caught here, since size() - 1 below would wrap
            // around to a huge index.
            if (it == turns_.end() || it->second.empty())
                return;
            // The count starts at 0 and is raised after use, and min() holds it at the last
            // script. With the two scripts of [Buzzer+], the first three requests take turns 0, 1
            // and 1: busy, then ok from there on.
            const std::size_t turn = std::min(count_[frame]++, it->second.size() - 1);
            play.insert(play.end(), it->second[turn].begin(), it->second[turn].end());
        });
        return play;
    }
    // With the counts gone, each frame starts at its first script again. The JSON run in
    // RunsEveryKindOfStepAndTellsEachVerdict relies on it to meet [Busy] and retry a second time.
    void Cleared() override {
        frames_.Reset();
        count_.clear();
    }

private:
    const Turns turns_;
    // Grows only for frames that have a script; a frame without an entry here counts as asked zero
    // times.
    std::map<std::string, std::size_t> count_;
    FrameScanner frames_;
};

// The milliseconds in a report's step lines, which vary from run to run, as "N".
std::string WithoutTimes(const std::string& text) {
    // The opening bracket is part of the pattern, so "(12 ms" becomes "(N ms" while the fixed
    // "within 100 ms)" of a missing reply stays and is still compared.
    return std::regex_replace(text, std::regex(R"(\(\d+ ms)"), "(N ms");
}

class CheckPlan : public CheckWorld {
protected:
    // The file name is fixed, so a second plan written in the same test replaces the first.
    std::string WritePlan(const std::string& text) {
        const std::string file = env_.RuntimeDir() + "/plan.toml";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the caller can start the program on the file.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

// Six steps that give seven results, as the step with two keys runs once for each key. The head
// before the first [[step]] is also used alone, by IdentityChecksOfThePlanFailTheUnit, so it must
// stay a valid plan by itself.
const std::string kPlan = R"(name = "KXR end of line"
[expect]
firmware = "2.10"
[match]
serial = '^A\d{4}$'
[[step]]
name = "every LED on"
send = "Led+Al"
reply = "[Ok]"
[[step]]
name = "buzzer"
send = "Buzzer+"
reply = "[Ok]"
retries = 2
[[step]]
send = "Led+#"
keys = [13, 45]
reply = "[Ok]"
[[step]]
send = "Buzzer-"
confirm = "Did the buzzer stop?"
[[step]]
name = "date"
send = "Date?"
match = '^\[Date=.*\]$'
min = 2024
max = 2025
[[step]]
name = "pan"
send = "Pan+"
timeout_ms = 100
)";

// The same plan runs twice on one line, first read as text with the answer yes, then as JSON with
// the answer no. Only the [Buzzer-] step changes its verdict between the two.
TEST_F(CheckPlan, RunsEveryKindOfStepAndTellsEachVerdict) {
    TurnsKeyboard::Turns turns = TurnsKeyboard::Identity("A0042", "2.10");
    turns["[Led+Al]"] = {TimedKeyboard::Now("[Ok]")};
    // Busy at first: the retry takes the second answer.
    turns["[Buzzer+]"] = {TimedKeyboard::Now("[Busy]"), TimedKeyboard::Now("[Ok]")};
    // The '#' of "Led+#" is replaced by each key in turn, so the keyboard needs an answer for
    // [Led+13] and one for [Led+45].
    turns["[Led+13]"] = {TimedKeyboard::Now("[Ok]")};
    turns["[Led+45]"] = {TimedKeyboard::Now("[Unknown]")};
    turns["[Buzzer-]"] = {TimedKeyboard::Now("[Ok]")};
    // Serves both the identity query and the date step. The reply fits the step's pattern, but its
    // value 2026 lies outside 2024 to 2025, so the range alone fails the step.
    turns["[Date?]"] = {TimedKeyboard::Now("[Date=2026-01-15]")};
    NewLine(1);
    TurnsKeyboard keyboard(Line(0), turns);
    const std::string plan = WritePlan(kPlan);

    // The answer given here stands in for the person at the confirm step; without it the run would
    // be refused, as standard input is no terminal.
    const Run text = Check({"-q", "--plan", plan, "--answers", "yes"});
    EXPECT_EQ(text.status, 1) << text;
    // The passes are the LEDs, the buzzer, key 13 and [Buzzer-], four in all; key 45, date and pan
    // fail. A failed step does not stop the plan, and the last line names the first failure by its
    // frame, since that step has no name.
    EXPECT_EQ(WithoutTimes(text.out),
              "KXR found on COM1\n"
              "Plan: KXR end of line\n"
              "Model: KXR38\nFirmware: 2.10\nDate: 2026-01-15\nSerial no.: A0042\n"
              "pass    every LED on: [Led+Al] -> [Ok] (N ms)\n"
              "pass    buzzer: [Buzzer+] -> [Ok] (N ms, 2 tries)\n"
              "pass    [Led+13] -> [Ok] (N ms)\n"
              "FAIL    [Led+45] -> [Unknown] (N ms): expected [Ok]\n"
              "pass    [Buzzer-] -> [Ok] (N ms, answered yes)\n"
              "FAIL    date: [Date?] -> [Date=2026-01-15] (N ms, value 2026): 2026 is above 2025\n"
              "FAIL    pan: [Pan+] -> (no reply within 100 ms) (N ms)\n"
              "Result: FAIL (4 steps passed, 3 failed); first: [Led+45]\n")
        << text;

    // Forgets the text run, so that the frames compared at the end are those of the JSON run
    // alone.
    keyboard.ClearReceived();
    const Run json = Check({"-q", "--json", "--plan", plan, "--answers", "no"});
    EXPECT_EQ(json.status, 1) << json;
    const JsonValue unit = JsonValue::Parse(json.out);
    EXPECT_EQ(unit["plan"].string, "KXR end of line");
    EXPECT_EQ(unit["port"].string, "COM1");
    EXPECT_EQ(unit["serial"].string, "A0042");
    EXPECT_EQ(unit["outcome"].string, "fail");
    // ISO 8601, local time to the millisecond and its offset from UTC.
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(unit["started"].string, iso)) << unit["started"].string;
    EXPECT_TRUE(std::regex_match(unit["ended"].string, iso)) << unit["ended"].string;
    // Comparing the texts is enough: the fields have fixed widths and run from year to
    // millisecond, so with the same offset they sort as the times do. Equal times are allowed.
    EXPECT_LE(unit["started"].string, unit["ended"].string);
    const JsonValue& steps = unit["steps"];
    // Must stop the test on a mismatch, because the loop below indexes expected[] by the size of
    // this array.
    ASSERT_EQ(steps.array.size(), 7u) << json.out;
    const struct {
        const char* name;
        const char* verdict;
        int attempts;
    } expected[] = {{"every LED on", "pass", 1}, {"buzzer", "pass", 2}, {"[Led+13]", "pass", 1},
                    {"[Led+45]", "fail", 1},     {"[Buzzer-]", "fail", 1}, {"date", "fail", 1},
                    {"pan", "fail", 1}};
    for (std::size_t i = 0; i < steps.array.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i]["name"].string, expected[i].name);
        EXPECT_EQ(steps[i]["verdict"].string, expected[i].verdict);
        EXPECT_EQ(steps[i]["attempts"].number, expected[i].attempts);
    }
    EXPECT_EQ(steps[2]["key"].number, 13);
    EXPECT_EQ(steps[3]["key"].number, 45);
    EXPECT_EQ(steps[0]["key"].type, JsonValue::Type::Null);
    EXPECT_EQ(steps[3]["reply"].string, "[Unknown]");
    EXPECT_EQ(steps[3]["reason"].string, "expected [Ok]");
    // The keyboard did reply [Ok] to this step; the person's no is what fails it.
    EXPECT_TRUE(steps[4]["answer"].Is(false));
    EXPECT_EQ(steps[4]["reason"].string, "answered no");
    EXPECT_EQ(steps[5]["value"].number, 2026);
    // A step without min and max reports no value, even when it passed.
    EXPECT_EQ(steps[0]["value"].type, JsonValue::Type::Null);
    // A step waits for its reply, not for its timeout: the pan step's wait is its timeout.
    EXPECT_LT(steps[0]["ms"].number, 100);
    EXPECT_GE(steps[6]["ms"].number, 100);
    // The retried step went out twice, and each step once per key; nothing after the plan.
    EXPECT_EQ(keyboard.Received(), "[Status?][Model?][Firmware?][Date?][SerialNo?][Led+Al]"
                                   "[Buzzer+][Buzzer+][Led+13][Led+45][Buzzer-][Date?][Pan+]");
}

// Both identity checks fail here, and the second is still made after the first: the remaining
// queries go out and each failure is told right under its field.
TEST_F(CheckPlan, IdentityChecksOfThePlanFailTheUnit) {
    TurnsKeyboard::Turns turns = TurnsKeyboard::Identity("SIM00001", "1.00");
    NewLine(1);
    TurnsKeyboard keyboard(Line(0), turns);
    // Cuts the plan just before its first [[step]], which leaves the name and the two checks. With
    // no confirm step in it, no --answers is needed.
    const Run run = Check({"-q", "--plan", WritePlan(kPlan.substr(0, kPlan.find("[[step]]")))});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_EQ(run.out, "KXR found on COM1\n"
                       "Plan: KXR end of line\n"
                       "Model: KXR38\n"
                       "Firmware: 1.00\n"
                       "Check failed: firmware expected \"2.10\", got \"1.00\"\n"
                       "Date: 2026-01-15\n"
                       "Serial no.: SIM00001\n"
                       "Check failed: serial expected to match \"^A\\d{4}$\", got \"SIM00001\"\n"
                       "Result: FAIL (2 identity checks failed); first: firmware\n")
        << run;
}

// Errors of the plan, or of who answers it, end the run before anything is sent.
struct RefusedCase {
    // Becomes the end of the test's name, where googletest takes only letters, digits and
    // underscores, and must be unique among the cases.
    const char* name;
    std::string plan;
    std::vector<std::string> args;
    std::string err; // the first line; "PLAN" stands for the plan file's name
};
// googletest finds this by argument-dependent lookup and prints the name in its messages in place
// of the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckPlanRefused : public CheckPlan, public testing::WithParamInterface<RefusedCase> {};

TEST_P(CheckPlanRefused, BeforeAnythingIsSent) {
    // A keyboard that would answer the probe, so its silence at the end shows that the program
    // sent nothing, not that nobody was there to hear it.
    TimedKeyboard& keyboard = Keyboard(1, TimedKeyboard::Identity());
    const std::string plan = WritePlan(GetParam().plan);
    std::vector<std::string> args{"--plan", plan};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Run run = Check(args);
    EXPECT_EQ(run.status, 2) << run;
    std::string err = GetParam().err;
    // The path is known only at run time, so it is filled in here. The search minds upper and
    // lower case: the "--plan" in another case's message is left as it is.
    if (const auto at = err.find("PLAN"); at != std::string::npos)
        err.replace(at, 4, plan);
    // Without a newline in the output, find() gives npos, the sum wraps to 0 and the empty text
    // fails the comparison, so an unfinished line does not pass.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), err) << run;
    EXPECT_EQ(run.out, "") << run;
    EXPECT_EQ(keyboard.WaitFor(1, 300ms), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckPlanRefused,
    testing::Values(
        RefusedCase{"unknown_key",
                    "name = 'p'\n[[step]]\nsend = 'Led+Al'\nrepy = '[Ok]'\n",
                    {},
                    "kxr-check: PLAN:4:1: unknown key 'repy' in a [[step]] (it takes name, "
                    "send, keys, reply, match, timeout_ms, retries, confirm, min and max)\n"},
        RefusedCase{"a_question_and_no_terminal",
                    "name = 'p'\n[[step]]\nsend = 'Buzzer+'\nconfirm = 'Sounded?'\n",
                    {},
                    "kxr-check: the plan asks the person at its confirm steps, and standard input "
                    "is not a terminal: give --answers yes or --answers no\n"},
        RefusedCase{"commands_beside_the_plan", "name = 'p'\n", {"Led+Al"},
                    "kxr-check: --plan takes no COMMAND, --expect, --reply or --wait: the plan "
                    "gives its steps and what they expect\n"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// [Buzzer+] has no script, so its step waits on its 60 s timeout, and the line is closed during
// that wait.
TEST_F(CheckPlan, AKeyboardPulledInTheMiddleEndsItsStepInErrorAndSkipsTheRest) {
    TurnsKeyboard::Turns turns = TurnsKeyboard::Identity("A0042", "2.10");
    turns["[Led+Al]"] = {TimedKeyboard::Now("[Ok]")};
    NewLine(1);
    TurnsKeyboard keyboard(Line(0), turns);
    // Started as a child and not through Check(), because the test has to act while the program
    // runs. The error stream is kept apart so that the output parses as JSON.
    ChildProcess check(CheckBinary(),
                       {"-q", "--json", "--plan",
                        WritePlan("name = 'p'\n[[step]]\nsend = 'Led+Al'\n[[step]]\nsend = "
                                  "'Buzzer+'\ntimeout_ms = 60000\n[[step]]\nsend = 'Buzzer-'\n"
                                  "[[step]]\nsend = 'Led+#'\nkeys = [13, 14]\n")},
                       env_.Env(), ChildProcess::Errors::Apart);
    const std::string upTo = "[Status?][Model?][Firmware?][Date?][SerialNo?][Led+Al][Buzzer+]";
    // Once [Buzzer+] has arrived the second step is under way; closing the line earlier could hit
    // another step and change the verdicts.
    ASSERT_EQ(keyboard.WaitFor(upTo.size(), 20s), upTo);
    // The keyboard stops before its line is closed, so that it does not go on using the closed
    // ends.
    keyboard.Stop();
    Line(0).CloseMaster();
    Line(0).CloseSlave();

    // The 20 s are well below the step's own 60 s, so an exit within them shows that the loss
    // ended the wait, not the timeout.
    EXPECT_EQ(check.WaitForExit(20s), 4) << check.Output() << check.ErrorOutput();
    check.Gather(10s);
    const JsonValue unit = JsonValue::Parse(check.Output());
    EXPECT_EQ(unit["outcome"].string, "lost");
    const JsonValue& steps = unit["steps"];
    ASSERT_EQ(steps.array.size(), 5u) << check.Output();
    const char* verdicts[] = {"pass", "error", "skipped", "skipped", "skipped"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(steps[i]["verdict"].string, verdicts[i]) << i;
    EXPECT_EQ(steps[1]["reason"].string, "the line was lost");
    EXPECT_EQ(steps[2]["attempts"].number, 0);
    // Skipped steps are listed with their keys filled in too: "Led+#" with keys 13 and 14 makes
    // the last two of the five results.
    EXPECT_EQ(steps[4]["command"].string, "[Led+14]");
    EXPECT_EQ(check.ErrorOutput(), "KXR lost on COM1\n");
}

// The person's answer on a real terminal: one key, no Enter, other keys passed over.
TEST_F(CheckPlan, AConfirmStepTakesOneKeyFromTheTerminal) {
    TurnsKeyboard::Turns turns = TurnsKeyboard::Identity("A0042", "2.10");
    turns["[Buzzer+]"] = {TimedKeyboard::Now("[Ok]")};
    turns["[Buzzer-]"] = {TimedKeyboard::Now("[Ok]")};
    NewLine(1);
    TurnsKeyboard keyboard(Line(0), turns);
    // A terminal as a person has it: canonical mode, echo on.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    // The terminal side can be opened only after both calls, so they come before the child is
    // given its name.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    // Closes the master on the ways out from here on, failed assertions included. It is declared
    // before the child process, so it is destroyed after it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{master};
    ChildProcess check(CheckBinary(),
                       {"-q", "--plan",
                        WritePlan("name = 'p'\n[[step]]\nsend = 'Buzzer+'\nconfirm = 'Did it "
                                  "sound?'\n[[step]]\nsend = 'Buzzer-'\nconfirm = 'Quiet now?'\n")},
                       env_.Env(), ChildProcess::Errors::WithOutput, terminal);
    // The key is typed only once the question is on the screen, so it answers this question and
    // was not waiting there beforehand.
    ASSERT_TRUE(check.WaitForOutput("Did it sound? (y/n) ", 20s)) << check.Output();
    // 'x' is passed over and 'Y' counts as yes, shown later as "y". No newline follows, so a
    // program that left the terminal in canonical mode would wait on.
    ASSERT_EQ(::write(master, "xY", 2), 2);
    ASSERT_TRUE(check.WaitForOutput("Quiet now? (y/n) ", 10s)) << check.Output();
    ASSERT_EQ(::write(master, "n", 1), 1);
    EXPECT_EQ(check.WaitForExit(10s), 1) << check.Output();
    check.Gather(5s);
    EXPECT_NE(check.Output().find("Did it sound? (y/n) y\n"), std::string::npos) << check.Output();
    EXPECT_NE(check.Output().find("Quiet now? (y/n) n\n"), std::string::npos) << check.Output();
    EXPECT_NE(check.Output().find("answered yes)\n"), std::string::npos) << check.Output();
    // The text appears twice by design of the line: once among the step's details in brackets,
    // once as the reason for the failure.
    EXPECT_NE(check.Output().find("answered no): answered no\n"), std::string::npos)
        << check.Output();
    // The terminal is as it was: canonical, with echo.
    termios mode{};
    // On Linux the master reports the settings of the terminal side. They are read after the exit,
    // when the program has had its chance to put them back.
    ASSERT_EQ(::tcgetattr(master, &mode), 0);
    EXPECT_TRUE(mode.c_lflag & ICANON);
    EXPECT_TRUE(mode.c_lflag & ECHO);
}

} // namespace
