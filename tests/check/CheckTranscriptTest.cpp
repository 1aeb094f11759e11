// kxr-check --transcript: the run's traffic in the form the console saves, read back line by
// line, whatever came of the run; a file that cannot be written stops the run before anything
// is sent.
#include "CheckWorld.h"
#include "SavedTraffic.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Traffic = SavedTrafficEntry;

class CheckTranscript : public CheckWorld {};

// COM1 is silent, so the search sends it one probe and moves on; COM2 answers and gets the four
// identity queries, then the two commands. The expected list therefore holds one entry for COM1
// and fourteen for COM2, in the order the bytes passed.
TEST_F(CheckTranscript, HoldsTheProbesTheQueriesAndTheCommandsWithTheirReplies) {
    Silent(1);
    TimedKeyboard::Answers answers = TimedKeyboard::Identity();
    answers["[Led+Al]"] = TimedKeyboard::Now("[Ok]");
    // The length is given because the reply holds a NUL, at which a string built from the bare
    // literal would end. The eight bytes are [, O, k, NUL, ESC, CR, LF and ].
    const std::string controlReply("[Ok\0\x1B\r\n]", 8);
    // The reply comes in two pieces, "[O" at once and the other six bytes 30 ms later, while the
    // expected traffic below has it as one entry.
    answers["[Buzzer+]"] = {{0ms, "[O"}, {30ms, controlReply.substr(2)}};
    Keyboard(2, answers);
    const std::string file = env_.RuntimeDir() + "/unit 1.txt";

    const Run run = Check({"-q", "--transcript", file, "Led+Al", "Buzzer+"});
    EXPECT_EQ(run.status, 0) << run;

    const std::string text = Contents(file);
    const SavedTraffic saved = ReadSavedTraffic(text);
    ASSERT_FALSE(saved.badLine) << *saved.badLine << "\n" << text;
    // rfind with position 0 asks whether the text begins so; the time of saving follows and
    // differs from run to run.
    EXPECT_EQ(saved.header.rfind("kxr-check 0.80 traffic record, saved ", 0), 0u) << text;
    const std::vector<Traffic> expected = {
        {true, 1, "[Status?]"},
        {true, 2, "[Status?]"},
        {false, 2, "[Ready]"},
        {true, 2, "[Model?]"},
        {false, 2, "[Model=KXR38]"},
        {true, 2, "[Firmware?]"},
        {false, 2, "[Firmware=1.00]"},
        {true, 2, "[Date?]"},
        {false, 2, "[Date=2026-01-15]"},
        {true, 2, "[SerialNo?]"},
        {false, 2, "[SerialNo=SIM00001]"},
        {true, 2, "[Led+Al]"},
        {false, 2, "[Ok]"},
        {true, 2, "[Buzzer+]"},
        {false, 2, controlReply},
    };
    EXPECT_EQ(JoinedTraffic(saved.entries), expected) << text;
    for (std::size_t i = 1; i < saved.entries.size(); ++i) {
        EXPECT_GE(saved.entries[i].time, saved.entries[i - 1].time) << i;
        EXPECT_GE(saved.entries[i].sinceMs, saved.entries[i - 1].sinceMs) << i;
    }
    // The probe of the silent port waits its 200 ms before the next one goes out.
    EXPECT_GE(saved.entries[1].sinceMs - saved.entries[0].sinceMs, 190) << text;
    // Control characters stand in the file as their names between U+27E8 and U+27E9. The CR and LF
    // inside the reply thus do not split its line, and the one real line feed comes after the
    // closing bracket.
    EXPECT_NE(text.find("\u27E8NUL\u27E9\u27E8ESC\u27E9\u27E8CR\u27E9\u27E8LF\u27E9]\n"),
              std::string::npos)
        << text;
}

// Status 3 tells that no keyboard was found. The file still holds the probe that went out, and
// Led+Al is not in it, as there was nobody to send it to.
TEST_F(CheckTranscript, IsWrittenAlsoWhenNoKeyboardAnswers) {
    Silent(4);
    const std::string file = env_.RuntimeDir() + "/none.txt";
    const Run run = Check({"-q", "--transcript", file, "Led+Al"});
    EXPECT_EQ(run.status, 3) << run;
    const SavedTraffic saved = ReadSavedTraffic(Contents(file));
    ASSERT_FALSE(saved.badLine) << *saved.badLine;
    EXPECT_EQ(JoinedTraffic(saved.entries), (std::vector<Traffic>{{true, 4, "[Status?]"}}));
}

TEST_F(CheckTranscript, AFileThatCannotBeWrittenStopsTheRunBeforeAnythingIsSent) {
    // The keyboard on COM1 would answer a probe, so the empty text it has received at the end
    // shows that the run stopped before the search.
    TimedKeyboard& keyboard = Keyboard(1, TimedKeyboard::Identity());
    const std::string file = env_.RuntimeDir() + "/no such folder/t.txt";
    const Run run = Check({"--transcript", file, "Led+Al"});
    EXPECT_EQ(run.status, 2) << run;
    EXPECT_EQ(run.err.rfind("kxr-check: cannot write the transcript " + file +
                                ": No such file or directory\n",
                            0),
              0u)
        << run;
    EXPECT_EQ(run.out, "") << run;
    EXPECT_EQ(keyboard.WaitFor(1, 200ms), "");
}

// A run whose traffic could not be kept does not pass: it exits 5 (it said 0 once).
TEST_F(CheckTranscript, AFileThatFillsUpIsToldAndTheRunExits5) {
    Keyboard(1, TimedKeyboard::Identity());
    // /dev/full opens like any file and then refuses each write for lack of space. Opening
    // therefore succeeds, unlike in the missing folder above, and the loss shows once there is
    // traffic to write.
    const Run run = Check({"-q", "--transcript", "/dev/full"});
    EXPECT_EQ(run.status, 5) << run;
    EXPECT_EQ(run.err,
              "kxr-check: the transcript could not be written to /dev/full: No space left on "
              "device\n")
        << run;
}

} // namespace
