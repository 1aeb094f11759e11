/*
 * Runs the real emulator loop against a pseudo-terminal and talks to it as the console would.
 * Start launches the loop in a thread, Send and Receive work on the slave side, and a byte written
 * into a pipe ends the loop. The report and the simulator's state belong to the loop thread while
 * it runs, so the tests look at them only after StopAndReport has joined it.
 */
#include "Simulator.h"

#include "Pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The emulator's loop on the master side of a pseudo-terminal, in a thread; the test plays
// the console on the slave side, as the console would open it.
class SimulatorOnPty : public testing::Test {
protected:
    // The pipe, the terminal and the simulator have to exist before the thread starts, because Run
    // uses them from its first moment.
    void Start(const SimOptions& options) {
        ASSERT_EQ(::pipe(stop_), 0);
        // With O_NONBLOCK a read or write on the master returns at once instead of holding up the
        // loop, which must also notice the stop pipe.
        int fd = pty_.MasterFd();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
        console_ = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(console_, 0);
        sim_ = std::make_unique<Simulator>(fd, options, report_);
        thread_ = std::thread([this] { sim_->Run(stop_[0]); });
    }

    // After StopAndReport the thread is no longer joinable, so the loop is not stopped twice.
    // Otherwise it must be joined here, as destroying a joinable std::thread ends the program. The
    // descriptors are closed after the join because the loop still uses the pipe until then; -1
    // marks one that was never opened.
    void TearDown() override {
        if (thread_.joinable()) {
            ASSERT_EQ(::write(stop_[1], "x", 1), 1);
            thread_.join();
        }
        for (int fd : {stop_[0], stop_[1], console_})
            if (fd >= 0)
                ::close(fd);
    }

    // A partial write counts as a failure, so a test never waits for the answer to half a command.
    void Send(const std::string& bytes) {
        ASSERT_EQ(::write(console_, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Reads the console's side until `quiet` passes without a byte (or `limit` runs out).
    std::string Receive(std::chrono::milliseconds quiet, std::chrono::milliseconds limit = 5s) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{console_, POLLIN, 0};
            // The quiet time starts anew with each read. The limit is looked at only between
            // reads, so the call can outlast it by about one quiet period.
            if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
                break;
            char buf[4096];
            ssize_t n = ::read(console_, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Collects in short slices so that it returns soon after enough has come. It may return more
    // than `count`, or less when time runs out, so callers compare the content and not just the
    // length.
    std::string ReceiveAtLeast(std::size_t count, std::chrono::milliseconds limit = 5s) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + limit;
        while (got.size() < count && std::chrono::steady_clock::now() < end)
            got += Receive(50ms, 100ms);
        return got;
    }

    // The report, once the loop has stopped.
    std::string StopAndReport() {
        EXPECT_EQ(::write(stop_[1], "x", 1), 1);
        // The join must come before the report is read: the loop thread writes into the same
        // stream.
        thread_.join();
        return report_.str();
    }

    // Members are destroyed in reverse order, so the simulator goes before the report stream and
    // the terminal it was given.
    Pty pty_;
    int console_ = -1;
    int stop_[2] = {-1, -1};
    std::ostringstream report_;
    std::unique_ptr<Simulator> sim_;
    std::thread thread_;
};

// The frames are cut in the middle of a word and joined across writes, so the loop has to assemble
// them itself. The five bytes of "noise" between two frames get no answer, only a line in the
// report.
TEST_F(SimulatorOnPty, AnswersCommandsThatComeInPiecesInOrder) {
    Start(SimOptions::Parse({"--firmware", "2.10", "--serial", "A0042"}));
    Send("[Sta");
    Send("tus?][Firm");
    Send("ware?]noise[SerialNo?][Led+45]");
    std::string expected = "[Ready][Firmware=2.10][SerialNo=A0042][Ok]";
    EXPECT_EQ(ReceiveAtLeast(expected.size()), expected);
    std::string report = StopAndReport();
    EXPECT_NE(report.find("rx [Status?]\n"), std::string::npos);
    EXPECT_NE(report.find("tx [Firmware=2.10]\n"), std::string::npos);
    EXPECT_NE(report.find("skipped 5 bytes\n"), std::string::npos);
    // The picture after the LED command shows key 45 lit.
    EXPECT_NE(report.find("rx [Led+45]\n"), std::string::npos);
    // The search starts at the LED command, so a picture printed earlier cannot satisfy it.
    EXPECT_NE(report.find("*45*", report.find("rx [Led+45]")), std::string::npos);
}

TEST_F(SimulatorOnPty, KeepsTheStateAcrossCommands) {
    Start(SimOptions::Parse({}));
    Send("[LedDelayed][Led+13][Led/87][Buzzer/][Orientation+]");
    // Five answers of four bytes each.
    EXPECT_EQ(ReceiveAtLeast(20), "[Ok][Ok][Ok][Ok][Ok]");
    Send("[LedUpdate]");
    EXPECT_EQ(ReceiveAtLeast(4), "[Ok]");
    StopAndReport();
    EXPECT_EQ(sim_->State().Shown(13), KeyboardState::Led::On);
    EXPECT_EQ(sim_->State().Shown(87), KeyboardState::Led::Blink);
    EXPECT_EQ(sim_->State().BuzzerState(), KeyboardState::Buzzer::Alternate);
    EXPECT_TRUE(sim_->State().JoystickRight());
}

// The console reads whatever came in during its 200 ms wait as one block: a split answer
// fools it only when its second half comes well after that wait.
TEST_F(SimulatorOnPty, SplitAnswerLeavesInTwoWritesWithTheGap) {
    // The gap of 700 ms is far longer than the 250 ms of quiet below, so the first read ends
    // between the two halves: "[Re" and then "ady]".
    Start(SimOptions::Parse({"--split", "700"}));
    Send("[Status?]");
    EXPECT_EQ(Receive(250ms), "[Re");
    EXPECT_EQ(ReceiveAtLeast(4), "ady]");
}

TEST_F(SimulatorOnPty, DelayedAnswerComesLate) {
    Start(SimOptions::Parse({"--delay", "700"}));
    Send("[Status?]");
    EXPECT_EQ(Receive(250ms), "");
    EXPECT_EQ(ReceiveAtLeast(7), "[Ready]");
}

TEST_F(SimulatorOnPty, DelayedAnswersKeepTheirOrder) {
    // With both options on, the second half of the first answer must still leave before the second
    // answer begins. The model is the default one, as none is given.
    Start(SimOptions::Parse({"--delay", "100", "--split", "50"}));
    Send("[Status?][Model?]");
    std::string expected = "[Ready][Model=KXR38]";
    EXPECT_EQ(ReceiveAtLeast(expected.size()), expected);
}

TEST_F(SimulatorOnPty, SilentSaysNothingButKeepsState) {
    Start(SimOptions::Parse({"--silent"}));
    Send("[Status?][Led+45]");
    EXPECT_EQ(Receive(400ms), "");
    std::string report = StopAndReport();
    EXPECT_NE(report.find("rx [Status?]"), std::string::npos);
    // An answer that is held back must not appear in the report as sent, although the command was
    // received and carried out.
    EXPECT_EQ(report.find("tx "), std::string::npos);
    EXPECT_EQ(sim_->State().Shown(45), KeyboardState::Led::On);
}

TEST_F(SimulatorOnPty, ControlBytesReachTheLineAndShowEscapedInTheReport) {
    Start(SimOptions::Parse({"--control-bytes", "--crlf", "--lower"}));
    Send("[Status?]");
    // The length is given because the text contains a null byte, at which the plain constructor
    // would stop: ten bytes up to the escape character, the bracket, then CR and LF make 13.
    std::string expected = std::string("[ready\x00\x01\x07\x1b]\r\n", 13);
    EXPECT_EQ(ReceiveAtLeast(expected.size()), expected);
    std::string report = StopAndReport();
    EXPECT_NE(report.find("tx [ready\\x00\\x01\\x07\\x1B]\\x0D\\x0A\n"), std::string::npos);
}

TEST_F(SimulatorOnPty, FloodsTheUnbrokenRunOfFramesAndStillAnswers) {
    Start(SimOptions::Parse({"--flood", "100", "--rate", "50000"}));
    std::string got = ReceiveAtLeast(3000);
    ASSERT_GE(got.size(), 3000u);
    std::string expected;
    // Frames are numbered from 1. Reading can stop in the middle of a frame, so the expected text
    // is built at least as long as what came and then cut to the same length.
    for (std::uint64_t n = 1; expected.size() < got.size(); ++n)
        expected += FloodSource::Frame(n);
    EXPECT_EQ(got, expected.substr(0, got.size()));
    Send("[Status?]");
    std::string more = ReceiveAtLeast(5000);
    // The answer comes somewhere among the flood bytes, so it is searched for and not compared.
    EXPECT_NE(more.find("[Ready]"), std::string::npos);
}

// The backslash is escaped as well, as \x5C, so an escape in the report cannot be confused with
// the same characters received literally.
TEST(SimulatorReport, EscapesWhatATerminalWouldInterpret) {
    EXPECT_EQ(Simulator::Printable("[Led+13]"), "[Led+13]");
    EXPECT_EQ(Simulator::Printable(std::string("a\0b", 3)), "a\\x00b");
    EXPECT_EQ(Simulator::Printable("\x1b[2J\\\xff"), "\\x1B[2J\\x5C\\xFF");
}

} // namespace
