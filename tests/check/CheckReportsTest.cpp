// kxr-check's reports never lie: every output (standard output, the record, the transcript, the
// JUnit file) is checked, a file written whole appears whole or not at all, and a report that
// could not be written after the keyboard was talked to makes the run exit 5, the others still
// written. The JUnit file is read back as CI servers read it (Debian's python3-junitparser).
#include "CheckWorld.h"
#include "JsonValue.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the real program against an emulated keyboard on COM1 that answers its identity and
// [Led+Al]. Tests that need other answers or another port replace that keyboard themselves.
class CheckReports : public CheckWorld {
protected:
    void SetUp() override {
        TimedKeyboard::Answers answers = TimedKeyboard::Identity();
        answers["[Led+Al]"] = TimedKeyboard::Now("[Ok]");
        Keyboard(1, answers);
        // A folder of its own, so a listing of it shows nothing but what the reports left behind.
        folder_ = env_.RuntimeDir() + "/reports";
        // Makes one level only, so the runtime folder has to exist by now.
        fs::create_directory(folder_);
    }
    // Only joins the path. Whether a file, a folder or nothing is there is up to the test.
    std::string File(const std::string& name) const { return folder_ + "/" + name; }

    // What Debian's junitparser reads in `file`.
    Run ReadJUnit(const std::string& file) {
        // The reader is a process of its own. Callers assert its status before they compare its
        // output, which means nothing if the file could not be read.
        return RunProgram(KXR_DEBIAN_PYTHON, {KXR_READ_JUNIT, file});
    }

    // Set in SetUp, and needed before File() is called.
    std::string folder_;
};

// Every output, each failing where it can, the others written whole all the same.
struct FailCase {
    const char* name;
    // Also the key into the test's map of files, except for stdout, which has no option of its
    // own. A misspelt word would add an unused entry, and the run would then have nothing to fail
    // on.
    const char* output; // record, transcript, junit, stdout
    // "DIRunit.txt" becomes the path of unit.txt in the scratch folder. Any other target is used
    // as it stands.
    const char* target; // "DIR" the scratch folder's file of that name made a folder
    // 2 when the output cannot be opened, 5 when it fails later, at the write or at the rename.
    int status;
    // The word FILE in it stands for the target's path, which is known only at run time.
    std::string err;    // the line that tells it
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// beside the one from CheckReports.
class CheckReportFails : public CheckReports, public testing::WithParamInterface<FailCase> {};

// Asks for all four outputs in one run and points exactly one at a target that fails, so the
// checks below can tell whether that failure touches the other three.
TEST_P(CheckReportFails, IsToldAndTheOthersAreWrittenWhole) {
    const FailCase& c = GetParam();
    // Good paths for the three files; the case overwrites at most one of them.
    std::map<std::string, std::string> files = {{"record", File("line.csv")},
                                                {"transcript", File("unit.txt")},
                                                {"junit", File("unit.xml")}};
    std::string failing = c.target;
    if (failing.rfind("DIR", 0) == 0) {
        failing = File(failing.substr(3));
        // A finished file cannot be renamed over a folder, which makes the rename fail after the
        // writing went well. The record is refused at opening instead, hence its status 2.
        fs::create_directories(failing + "/inside"); // a folder that holds something
    }
    // Becomes part of the shell's command text, within quotes. The program and its arguments
    // travel as $0 and "$@", so they need no quoting.
    std::string stdoutTo = File("report.txt");
    if (c.output == std::string("stdout"))
        stdoutTo = failing;
    else
        files[c.output] = failing;
    // A shell redirects standard output to the file, as a script would.
    const Run run = RunProgram("/bin/sh", {"-c", "exec \"$0\" \"$@\" > \"" + stdoutTo + "\"",
                                           CheckBinary(), "-q", "--record", files["record"],
                                           "--transcript", files["transcript"], "--junit",
                                           files["junit"], "Led+Al"});
    EXPECT_EQ(run.status, c.status) << run;
    std::string err = c.err;
    // Replaces the first FILE, four characters long. A message without it is compared unchanged.
    if (const auto at = err.find("FILE"); at != std::string::npos)
        err.replace(at, 4, failing);
    // Searched for rather than compared whole. The two rename cases end at the colon and leave the
    // system's reason open.
    EXPECT_NE(run.err.find(err), std::string::npos) << run;

    // A file that cannot be opened stops the run before anything is sent.
    if (c.status == 2) {
        // An empty string after 200 ms of waiting means that nothing reached the keyboard.
        EXPECT_EQ(keyboards_.front()->WaitFor(1, 200ms), "");
        // A stopped run has no reports to compare.
        return;
    }
    // The others, whole.
    if (c.output != std::string("stdout")) {
        // The whole report is expected although the run was given -q.
        EXPECT_EQ(Contents(stdoutTo), IdentityReport(1) + "[Led+Al] -> [Ok]\n");
    }
    if (c.output != std::string("record")) {
        const std::vector<std::string> lines = Lines(files["record"]);
        // Must be an ASSERT, since the next check reads the second line.
        ASSERT_EQ(lines.size(), 2u);
        // The row still says pass: a report that failed changes the exit status, not the verdict
        // on the keyboard.
        EXPECT_NE(lines[1].find(",COM1,KXR38,1.00,2026-01-15,SIM00001,pass"), std::string::npos)
            << lines[1];
    }
    if (c.output != std::string("transcript")) {
        const std::string text = Contents(files["transcript"]);
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(text.rfind("# kxr-check 0.80 traffic record", 0), 0u) << text;
        EXPECT_NE(text.find("<- COM1 [Ok]\n"), std::string::npos) << text;
    }
    if (c.output != std::string("junit")) {
        const std::string xml = Contents(files["junit"]);
        EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml;
        // The closing tag and its line end are 14 characters, and finding them last shows the file
        // was not cut off. On a shorter text the subtraction wraps and substr throws, which fails
        // the test as well.
        EXPECT_EQ(xml.substr(xml.size() - 14), "</testsuites>\n") << xml;
    }
    // No temporary file is left beside the reports.
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// /dev/full can be opened but refuses each write for lack of space, a folder in the way fails the
// rename, and a path below a missing folder fails the opening. Together they reach the points at
// which an output can fail.
INSTANTIATE_TEST_SUITE_P(
    Outputs, CheckReportFails,
    testing::Values(
        // Today's fault first: a transcript that could not be written, and the run said 0.
        FailCase{"transcript_at_write", "transcript", "/dev/full", 5,
                 "kxr-check: the transcript could not be written to /dev/full: No space left on "
                 "device\n"},
        FailCase{"transcript_at_rename", "transcript", "DIRunit.txt", 5,
                 "kxr-check: the transcript could not be written to FILE: "},
        FailCase{"transcript_at_open", "transcript", "/nonexistent/unit.txt", 2,
                 "kxr-check: cannot write the transcript /nonexistent/unit.txt: No such file or "
                 "directory\n"},
        FailCase{"junit_at_write", "junit", "/dev/full", 5,
                 "kxr-check: the JUnit report could not be written to /dev/full: No space left "
                 "on device\n"},
        FailCase{"junit_at_rename", "junit", "DIRunit.xml", 5,
                 "kxr-check: the JUnit report could not be written to FILE: "},
        FailCase{"junit_at_open", "junit", "/nonexistent/unit.xml", 2,
                 "kxr-check: cannot write the JUnit report /nonexistent/unit.xml: No such file "
                 "or directory\n"},
        FailCase{"record_at_write", "record", "/dev/full", 5,
                 "kxr-check: the record /dev/full could not be written: No space left on "
                 "device\n"},
        FailCase{"record_at_open", "record", "DIRline.csv", 2,
                 "kxr-check: cannot write the record FILE: Is a directory\n"},
        FailCase{"stdout_at_write", "stdout", "/dev/full", 5,
                 "kxr-check: the report could not be written to standard output: No space left "
                 "on device\n"}),
    [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// No keyboard answers on port 7, so status 3 is due already. The failed transcript would give 5
// but must not hide that, though its message still appears.
TEST_F(CheckReports, AFailedReportKeepsTheStatusOfAKeyboardNotFound) {
    const Run run = Check({"-q", "--port", "7", "--transcript", "/dev/full"});
    EXPECT_EQ(run.status, 3) << run;
    EXPECT_NE(run.err.find("the transcript could not be written to /dev/full"), std::string::npos)
        << run;
}

TEST_F(CheckReports, AFileWrittenWholeReplacesTheOldOneOnlyOnceItIsWhole) {
    const std::string junit = File("unit.xml");
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the program starts.
    std::ofstream(junit) << "old";
    const Run run = Check({"-q", "--junit", junit, "Led+Al"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(Contents(junit).rfind("<?xml", 0), 0u);
    // A report that fails leaves the old file as it was.
    fs::remove(junit);
    // The folder can take this name only because the file was removed first. With something
    // inside, it blocks the rename.
    fs::create_directories(junit + "/x");
    EXPECT_EQ(Check({"-q", "--junit", junit, "Led+Al"}).status, 5);
    // The inner folder is still there, so the failed run did not clear the target away.
    EXPECT_TRUE(fs::is_directory(junit + "/x"));
}

TEST_F(CheckReports, TheJUnitFileIsReadAsCiServersReadIt) {
    const std::string plan = File("plan.toml");
    std::ofstream(plan) << "name = \"end of line <3> & \\u0001\"\n"
                           "[expect]\nfirmware = \"2.10\"\n"
                           "[[step]]\nname = \"all LEDs\"\nsend = \"Led+Al\"\nreply = \"[Ok]\"\n"
                           "[[step]]\nsend = \"Led+#\"\nkeys = [13, 14]\nreply = \"[Ok]\"\n";
    const std::string junit = File("unit.xml");
    TimedKeyboard::Answers answers = TimedKeyboard::Identity();
    answers["[Led+Al]"] = TimedKeyboard::Now("[Ok]");
    answers["[Led+13]"] = TimedKeyboard::Now("[Ok]");
    // Seven bytes, counted because of the NUL. This is the one reply that does not match the plan.
    answers["[Led+14]"] = TimedKeyboard::Now(std::string("[No\0\x1b\xff]", 7));
    // Drops the keyboard from SetUp, leaving only the one on COM2 with the new answers.
    keyboards_.clear();
    Keyboard(2, answers);
    const Run run = Check({"-q", "--port", "2", "--plan", plan, "--junit", junit, "--operator",
                           "Anna <A>"});
    // The firmware and the reply to [Led+14] both fail, which gives the two failures expected
    // below.
    EXPECT_EQ(run.status, 1) << run;

    const Run read = ReadJUnit(junit);
    ASSERT_EQ(read.status, 0) << read << Contents(junit);
    const std::string name = "end of line <3> & \u27E8SOH\u27E9";
    // The run names no station, and the file is then expected to carry the name of the host.
    const std::string host = [] {
        // Filled with zeros and one byte larger than gethostname is told, so the text ends
        // properly even if a long name is cut.
        char text[256] = {};
        ::gethostname(text, sizeof text - 1);
        return std::string(text);
    }();
    // Four tests: the firmware expectation, all LEDs, and one for each of the two keys. The
    // identity check sits in a class of its own, the name with ".identity" added.
    EXPECT_EQ(read.out,
              "suites 1\n"
              "suite " + name + " COM2 SIM00001 tests=4 failures=2 errors=0 skipped=0\n"
              "property plan=" + name + "\n"
              "property port=COM2\n"
              "property model=KXR38\n"
              "property firmware=1.00\n"
              "property date=2026-01-15\n"
              "property serial=SIM00001\n"
              "property station=" + host + "\n"
              "property operator=Anna <A>\n"
              "property outcome=fail\n"
              "case " + name + ".identity | firmware | timed=True | "
              "failure:expected \"2.10\", got \"1.00\"\n"
              "case " + name + " | all LEDs | timed=True | pass\n"
              "case " + name + " | [Led+13] | timed=True | pass\n"
              "case " + name + " | [Led+14] | timed=True | failure:expected [Ok]\n")
        << read << Contents(junit);
    // The reader prints only the short failure message, so the received bytes are looked up in the
    // file itself. The byte 0xFF appears as the character U+00FF, while NUL and ESC are spelled
    // out.
    EXPECT_NE(Contents(junit).find("received [No\u27E8NUL\u27E9\u27E8ESC\u27E9\u00FF]"),
              std::string::npos)
        << Contents(junit);
}

TEST_F(CheckReports, NoKeyboardFoundIsAnErrorInTheJUnitFile) {
    const std::string junit = File("none.xml");
    // There is no plan either, so the suite bears the program's name.
    const Run run = Check({"-q", "--port", "9", "--junit", junit});
    EXPECT_EQ(run.status, 3) << run;
    const Run read = ReadJUnit(junit);
    ASSERT_EQ(read.status, 0) << read;
    // The search for the keyboard counts as one test, and its end as an error, not a failure. A
    // file without any test could pass for a good run.
    EXPECT_NE(read.out.find("suite kxr-check tests=1 failures=0 errors=1 skipped=0\n"),
              std::string::npos)
        << read;
    EXPECT_NE(read.out.find("| find the keyboard | timed=True | error:no keyboard found\n"),
              std::string::npos)
        << read;
}

} // namespace
