// The device link's search and its states, with a screen that notes what it shows, over
// mapped pseudo-terminals.
#include "DeviceLink.h"

#include "DeviceExchange.h"
#include "DeviceHolder.h"
#include "DeviceSearch.h"
#include "FakeSystem.h"
#include "MappedPorts.h"
#include "RecordingScreen.h"
#include "UiDriver.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Exceptions.h>

#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace kxr;

namespace {

// Drives the real link and com port component over mapped lines, with the screen only recording.
// Members are constructed in the order they stand: the exchange is built from the port and the
// block, the link from the port, the exchange and the screen, so both must stay below what they
// take.
class DeviceLinkTest : public testing::Test {
protected:
    void SetUp() override {
        // Lets the port map read the label at the moment a port is opened. That is how
        // StatusAtOpen can show that the progress text is set before the open, not after it.
        ports.WatchStatus([this] { return screen.Status(); });
    }
    // A search may leave the port open, whether it found a keyboard or not. This runs before the
    // members are destroyed, so the port is closed while the link and the screen still exist.
    void TearDown() override { comPort.Close(); }

    int Search() { return link.Search(); }
    int SearchOn(int number) { return link.SearchOn(number); }

    UiDriver& ui = UiDriver::Get();
    MappedPorts ports;
    RecordingScreen screen;
    TAfComPort comPort{nullptr};
    std::string lastBlock;
    DeviceExchange exchange{comPort, lastBlock, nullptr};
    // Recovery::None leaves a lost link lost; the tests of the watch build their link with
    // Recovery::Watch instead.
    DeviceLink link{comPort, exchange, screen, DeviceLink::Recovery::None};
};

// Held as a std::string so that the tests can append the lines about unopened ports with +.
const std::string kNotFound = DeviceSearch::NotFoundMessage;

// The first three characters are skipped unread, so XYZ7 gives 7, and at most three are taken
// after them, so COM1000 gives 100. A leading blank, a sign or a $ for hexadecimal is accepted,
// but a trailing blank or letter spoils the number. The range is not judged here: 0, -1 and 257
// come back as they are, and the search passes them over.
TEST(DeviceSearchPortNumber, TakesCharactersFourToSixByTheIntegerRule) {
    const struct {
        const char* name;
        // Empty means that the characters are no integer, which is kept apart from 0 and -1,
        // integers that are merely out of range.
        std::optional<int> number;
    } cases[] = {
        {"COM1", 1},
        {"COM10", 10},
        {"COM256", 256},
        {"COM1000", 100},
        {"XYZ7", 7},
        {"COM0", 0},
        {"COM-1", -1},
        {"COM257", 257},
        {"COM05", 5},
        {"COM 5", 5},
        {"COM+7", 7},
        {"COM$1F", 31},
        {"com3", 3},
        {"COM", std::nullopt},
        {"CNCA0", std::nullopt},
        {"COM5 ", std::nullopt},
        {"COM1A", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceSearch::PortNumber(c.name), c.number) << c.name;
}

// Sorted means by name as text, not by number: COM10 comes before COM2 because '1' is less than
// '2'. The ports are added in another order to show that adding order plays no part.
TEST_F(DeviceLinkTest, TriesThePortsInSortedOrderAndShowsEachOnTheStatusLabel) {
    ports.AddPort(10, "");
    ports.AddPort(2, "");
    ports.AddPort(1, "");
    EXPECT_EQ(Search(), -1);
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 10, 2}));
    EXPECT_EQ(ports.StatusAtOpen(),
              (std::vector<std::string>{"Testing COM1...", "Testing COM10...", "Testing COM2..."}));
}

// COM7 is added first but COM4 sorts first. The search stops at the first good answer, so the
// keyboard on COM7 is not even asked.
TEST_F(DeviceLinkTest, FirstOfTwoAnsweringPortsWinsAndTheOtherIsNeverOpened) {
    KeyboardPeer& second = ports.AddPort(7, "[Ready]");
    KeyboardPeer& first = ports.AddPort(4, "[Ready]");
    EXPECT_EQ(Search(), 4);
    EXPECT_EQ(ports.Opened(), std::vector<int>{4});
    EXPECT_EQ(first.Received(), "[Status?]");
    EXPECT_EQ(second.Received(), "");
    EXPECT_TRUE(comPort.Active());
    EXPECT_EQ(comPort.ComNumber(), 4);
}

// The names give 0, 257 and -1, just outside the accepted 1 to 256. They are dropped before the
// component is touched, which is why its number is still 0 afterwards.
TEST_F(DeviceLinkTest, NumbersOutOfRangeArePassedOverWithoutTouchingLabelOrPort) {
    ports.ListName("COM0");
    ports.ListName("COM257");
    ports.ListName("COM-1");
    EXPECT_EQ(Search(), -1);
    EXPECT_TRUE(ports.Opened().empty());
    EXPECT_EQ(comPort.ComNumber(), 0);
    EXPECT_FALSE(comPort.Active());
    // Only the not-found step has changed the status.
    EXPECT_EQ(screen.statuses, std::vector<std::string>{""});
    EXPECT_EQ(screen.notFound.size(), 1u);
}

// As text the names sort COM-1, COM0, COM1, COM257, COM5, so a number out of range falls both
// before the first probe and between the two.
TEST_F(DeviceLinkTest, NumbersOutOfRangeBetweenProbesLeaveTheLastProgressText) {
    ports.ListName("COM0");
    ports.ListName("COM-1");
    ports.AddPort(1, "");
    ports.ListName("COM257");
    ports.AddPort(5, "[Ready]");
    EXPECT_EQ(Search(), 5);
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 5}));
    EXPECT_EQ(ports.StatusAtOpen(),
              (std::vector<std::string>{"Testing COM1...", "Testing COM5..."}));
}

// Opened() counts attempts, failed ones too, so the dead COM1 is in the list. The reason for a
// failed open is shown only if the whole search finds nothing.
TEST_F(DeviceLinkTest, PortThatCannotBeOpenedIsPassedOverInSilence) {
    ports.AddDeadPort(1);
    ports.AddPort(2, "[Ready]");
    EXPECT_EQ(Search(), 2);
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(screen.notFound.empty());
}

TEST_F(DeviceLinkTest, NameThatGivesNoNumberNoLongerStopsTheSearch) {
    // CNCA0 sorts before COM1; its "A0" is no number, and a keyboard behind it is still found.
    ports.ListName("CNCA0");
    // Nothing follows the third character here, so this name gives no number either; it sorts
    // before COM1 and is met before the keyboard.
    ports.ListName("COM");
    ports.AddPort(1, "[Ready]");
    EXPECT_EQ(Search(), 1);
    EXPECT_TRUE(screen.notFound.empty());
    EXPECT_EQ(screen.Status(), "KXR found on COM1");
}

TEST_F(DeviceLinkTest, EmptyListShowsTheNotFoundMessageAndGivesMinusOne) {
    EXPECT_EQ(Search(), -1);
    EXPECT_TRUE(ports.Opened().empty());
    // The progress text is cleared before the message shows, so no "Testing..." stands behind it.
    EXPECT_EQ(screen.statusAtNotFound, "");
    EXPECT_EQ(screen.notFound, std::vector<std::string>{kNotFound});
    EXPECT_EQ(screen.reveals, 0);
    EXPECT_EQ(link.Current(), DeviceLink::State::Idle);
    EXPECT_EQ(link.Port(), 0);
}

// One search meets each kind of port: COM1 opens but is silent, COM2 cannot be opened, COM3
// answers, and COM4 would answer but is never reached.
TEST_F(DeviceLinkTest, FoundStateRevealsTheConsoleAndSaysWhere) {
    KeyboardPeer& silent = ports.AddPort(1, "");
    ports.AddDeadPort(2);
    KeyboardPeer& keyboard = ports.AddPort(3, "[Ready]");
    KeyboardPeer& later = ports.AddPort(4, "[Ready]");

    EXPECT_EQ(Search(), 3);

    // The console first, then the status says where.
    EXPECT_EQ(screen.reveals, 1);
    // The progress text still stands while the console is revealed, which fixes the order of the
    // two steps.
    EXPECT_EQ(screen.statusAtReveal, "Testing COM3...");
    EXPECT_EQ(screen.Status(), "KXR found on COM3");
    EXPECT_EQ(link.Current(), DeviceLink::State::Connected);
    EXPECT_EQ(link.Port(), 3);
    EXPECT_TRUE(comPort.Active());
    EXPECT_EQ(comPort.ComNumber(), 3);
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(silent.Received(), "[Status?]");
    EXPECT_EQ(keyboard.Received(), "[Status?]");
    EXPECT_EQ(later.Received(), "");
    EXPECT_TRUE(screen.notFound.empty());
}

struct ReplyCase {
    const char* reply; // "" for none
    bool found;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReplyCase. PrintToString escapes the reply, which keeps a trailing \r\n visible in a failure.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.reply)) << (c.found ? " found" : " not found");
}

// DeviceLinkTest is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class DeviceSearchReplyTest : public DeviceLinkTest,
                              public testing::WithParamInterface<ReplyCase> {};

// The port opens in each case, so the reply alone decides the result.
TEST_P(DeviceSearchReplyTest, OnlyAReadyReplyMakesThePortTheDeviceLink) {
    ports.AddPort(6, GetParam().reply);
    EXPECT_EQ(Search(), GetParam().found ? 6 : -1);
    EXPECT_EQ(screen.notFound.size(), GetParam().found ? 0u : 1u);
}

// The reply must start with "[Ready" in that case and end in "]". So "[Ready 2]" passes, while
// "[Ready]\r\n" fails on its last byte. ReplyMatches gives the same results for these replies in
// its own table.
INSTANTIATE_TEST_SUITE_P(Replies, DeviceSearchReplyTest,
                         testing::Values(ReplyCase{"[Ready]", true}, ReplyCase{"[Ready 2]", true},
                                         ReplyCase{"[ready]", false}, ReplyCase{"Ready", false},
                                         ReplyCase{"[Ready]\r\n", false}, ReplyCase{"", false}));

TEST_F(DeviceLinkTest, PortsThatCouldNotBeOpenedAreNamedAfterTheNotFoundMessage) {
    ports.AddPort(1, "");
    KeyboardPeer& held = ports.AddPort(2, "[Ready]");
    ports.AddDeadPort(3);
    // Another program has COM2 open, the keyboard behind it included: it is not probed, so
    // nothing lands in that program's line.
    DeviceHolder other(ports.Device(2));
    EXPECT_EQ(Search(), -1);
    EXPECT_EQ(held.Received(), "");
    // COM1 opened and only stayed silent, so it gets no line. The ports that failed follow after
    // one blank line, one line each in search order, with no line break at the end.
    EXPECT_EQ(screen.notFound,
              std::vector<std::string>{kNotFound + "\r\n\r\nCOM2: " + ports.Device(2) +
                                       ": in use by sleep (pid " + std::to_string(other.Pid()) +
                                       ")\r\nCOM3: no such device"});
}

// A silent port and one with a wrong answer both count as opened, so neither adds a line to the
// message.
TEST_F(DeviceLinkTest, WhenEveryPortOpenedTheMessageIsTheThreeLinesAlone) {
    ports.AddPort(1, "");
    ports.AddPort(2, "[ready]");
    EXPECT_EQ(Search(), -1);
    EXPECT_EQ(screen.notFound, std::vector<std::string>{kNotFound});
}

TEST_F(DeviceLinkTest, APortTheUserMayNotOpenIsNamedWithWhatToDo) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open every device (the command-line check covers this as "
                        "another user)";
    ports.AddPort(4, "[Ready]");
    // The keyboard would answer, so taking away all rights to the device is the only reason the
    // search can fail here.
    ASSERT_EQ(::chmod(ports.Device(4).c_str(), 0), 0);
    EXPECT_EQ(Search(), -1);
    // Must be an ASSERT: front() below is undefined on an empty list.
    ASSERT_EQ(screen.notFound.size(), 1u);
    const std::string& text = screen.notFound.front();
    EXPECT_NE(text.find("\r\n\r\nCOM4: " + ports.Device(4) +
                        ": permission denied; let yourself in: chmod u+rw " + ports.Device(4)),
              std::string::npos)
        << text;
}

TEST_F(DeviceLinkTest, AfterTheNotFoundMessageTheLastPortOpenedStaysOpen) {
    // Nothing closes the port when the search gives up. (Each probe closes the port before it
    // opens its own, so the last port tried is the one left open, if it opened.)
    ports.AddDeadPort(1);
    ports.AddPort(2, "");
    // Runs while the message is up, so the port is checked at that moment and not only after
    // Search has returned.
    screen.whileNotFound = [this] { EXPECT_TRUE(comPort.Active()) << "while the message shows"; };
    EXPECT_EQ(Search(), -1);
    // If no message had been shown, the check inside the callback would not have run at all.
    ASSERT_EQ(screen.notFound.size(), 1u);
    EXPECT_TRUE(comPort.Active());
    EXPECT_EQ(comPort.ComNumber(), 2);
}

// The exception passes through Search to the caller. No step of the search is seen: the status is
// not even cleared, no message shows, and the state stays Idle although a keyboard would have
// answered on COM1.
TEST_F(DeviceLinkTest, AnErrorOfThePortListEndsTheSearchBeforeAnyPortIsTried) {
    ports.AddPort(1, "[Ready]");
    ports.FailNameReads();
    EXPECT_THROW(Search(), ERegistryException);
    EXPECT_TRUE(ports.Opened().empty());
    EXPECT_TRUE(screen.notFound.empty());
    EXPECT_TRUE(screen.statuses.empty()) << "the status changed";
    EXPECT_EQ(link.Current(), DeviceLink::State::Idle);
}

// 256 is the highest number accepted; 257 is passed over. Its three digits also fill all the
// characters that PortNumber reads.
TEST_F(DeviceLinkTest, TheLastPortNumberIsTriedToo) {
    ports.AddPort(256, "[Ready]");
    EXPECT_EQ(Search(), 256);
    EXPECT_EQ(ports.Opened(), std::vector<int>{256});
    EXPECT_EQ(screen.Status(), "KXR found on COM256");
}

// COM1 sorts first and would answer, but a search on one number does not look at it. Label,
// question and console reveal are those of the full search.
TEST_F(DeviceLinkTest, OnOnePortOnlyThatPortIsProbedTheSameWay) {
    KeyboardPeer& first = ports.AddPort(1, "[Ready]");
    KeyboardPeer& chosen = ports.AddPort(3, "[Ready]");
    EXPECT_EQ(SearchOn(3), 3);
    EXPECT_EQ(ports.Opened(), std::vector<int>{3});
    EXPECT_EQ(ports.StatusAtOpen(), std::vector<std::string>{"Testing COM3..."});
    EXPECT_EQ(screen.Status(), "KXR found on COM3");
    EXPECT_EQ(chosen.Received(), "[Status?]");
    EXPECT_EQ(first.Received(), "");
    EXPECT_TRUE(comPort.Active());
    EXPECT_EQ(screen.reveals, 1);
}

// There is no falling back to COM1, though a keyboard is there, and the message tells only of the
// port that was asked for.
TEST_F(DeviceLinkTest, OnOnePortThatCannotBeOpenedTheMessageSaysWhy) {
    ports.AddPort(1, "[Ready]");
    ports.AddDeadPort(2);
    EXPECT_EQ(SearchOn(2), -1);
    EXPECT_EQ(ports.Opened(), std::vector<int>{2});
    EXPECT_EQ(screen.statusAtNotFound, "");
    EXPECT_EQ(screen.notFound,
              std::vector<std::string>{kNotFound + "\r\n\r\nCOM2: no such device"});
}

// No open was attempted, so there is no reason to report: the message stands without a line for
// COM257.
TEST_F(DeviceLinkTest, OnOnePortOutOfRangeNothingIsOpened) {
    ports.AddPort(1, "[Ready]");
    EXPECT_EQ(SearchOn(257), -1);
    EXPECT_TRUE(ports.Opened().empty());
    EXPECT_EQ(screen.notFound, std::vector<std::string>{kNotFound});
}

TEST_F(DeviceLinkTest, ALostLineMakesTheLinkLostAndWithoutRecoveryNothingIsProbedAgain) {
    ports.AddPort(1, "");
    ports.AddPort(3, "[Ready]");
    ASSERT_EQ(Search(), 3);
    const std::size_t opened = ports.Opened().size();
    ports.Unplug(3);
    // The loss reaches the link through the UI's event loop, so the test must pump it, here for up
    // to three seconds, instead of just waiting.
    ASSERT_TRUE(ui.PumpUntil([this] { return link.Current() == DeviceLink::State::Lost; }, 3000));
    EXPECT_EQ(screen.Status(), "KXR lost on COM3");
    // The link still names the port it lost, although the component itself is closed.
    EXPECT_EQ(link.Port(), 3);
    EXPECT_FALSE(comPort.Active());
    // The keyboard comes back, but nothing looks for it: the run that owns this link ends.
    ports.AddPort(3, "[Ready]");
    // Gives a probe a full second to happen; without the wait, the unchanged count below would
    // prove nothing.
    ui.PumpFor(1000);
    EXPECT_EQ(ports.Opened().size(), opened);
    EXPECT_EQ(link.Current(), DeviceLink::State::Lost);
    EXPECT_EQ(screen.statuses.back(), "KXR lost on COM3");
}

TEST_F(DeviceLinkTest, APortThatGoesAwayWhileItIsProbedDoesNotMakeTheLinkLost) {
    // A bare line with no keyboard peer on it: the test itself reads the question and then hangs
    // up.
    Pty& vanishing = ports.AddLine(1);
    ports.AddPort(3, "[Ready]");
    // The link's own handler of a lost line, counted: the loss must reach it during the search.
    int losses = 0;
    // Copied before it is replaced, so the wrapper can count each loss and still pass it on to the
    // link. Without that call the test would bypass the very handler it is about.
    const auto linksHandler = comPort.OnLineLost;
    comPort.OnLineLost = [&](TObject* sender) {
        ++losses;
        linksHandler(sender);
    };
    // COM1 goes away once it is asked [Status?], within the probe's reply wait.
    std::jthread hangUp([&vanishing] {
        // Search keeps the test's own thread busy, so the hang-up comes from a second one. The
        // question may arrive in pieces and is gathered here until complete; the five-second limit
        // keeps the thread from waiting forever if it never comes.
        std::string asked;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (asked.find("[Status?]") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            vanishing.WaitRead(asked, std::chrono::milliseconds(50));
        vanishing.CloseMaster();
        vanishing.CloseSlave();
    });
    EXPECT_EQ(Search(), 3);
    hangUp.join();
    // Guards the test itself: with no loss reported, the checks below would pass without having
    // tested anything.
    EXPECT_EQ(losses, 1) << "COM1's hang-up never reached the component while it was probed";
    EXPECT_EQ(link.Current(), DeviceLink::State::Connected);
    EXPECT_EQ(link.Port(), 3);
    // The whole list is compared, so a "KXR lost on COM1" anywhere in between would fail it.
    EXPECT_EQ(screen.statuses, (std::vector<std::string>{"Testing COM1...", "Testing COM3...",
                                                         "KXR found on COM3"}));
}

TEST(DeviceSearchUnopened, EachReasonInWordsAUserCanActOnAfterTheDevice) {
    // A machine with a USB serial adapter and nothing else: no user, no service.
    FakeSystem system;
    // Only ttyUSB0 is described in the fake system. Lines for it carry maker, product, ids and
    // serial number, while ttyUSB1 is named by its path alone.
    system.UsbSerial("ttyUSB0", {"1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50"});
    const std::string adapter = "COM3: /dev/ttyUSB0, FTDI FT232R USB UART (0403:6001, serial A50)";
    using Reason = EAfComPortCoreError::Reason;
    const struct {
        Reason reason;
        std::string device;
        // Without a known holder the line falls back to "another program".
        std::optional<PortHolder> holder;
        std::string line;
    } cases[] = {
        {Reason::InUse, "/dev/ttyUSB0", PortHolder{4711, "minicom"},
         adapter + ": in use by minicom (pid 4711)"},
        {Reason::InUse, "/dev/ttyUSB0", std::nullopt, adapter + ": in use by another program"},
        {Reason::InUse, "/dev/ttyUSB0", PortHolder{812, "ModemManager"},
         adapter + ": in use by ModemManager (pid 812); ModemManager tries each new port as a "
                   "modem for about ten seconds: search again then; to keep it away for good, "
                   "install the udev rule that kxr-check --doctor prints"},
        {Reason::NoSuchDevice, "", std::nullopt, "COM3: no such device"},
        {Reason::NoSuchDevice, "/dev/ttyUSB1", std::nullopt, "COM3: /dev/ttyUSB1: no such device"},
        {Reason::AccessDenied, "/dev/ttyUSB1", std::nullopt,
         "COM3: /dev/ttyUSB1: permission denied"},
        {Reason::Other, "/dev/ttyUSB0", std::nullopt, adapter + ": Error opening COM3: odd"},
    };
    for (const auto& c : cases) {
        // Only for Reason::Other is the error's own text shown. The other cases carry "x", which
        // must not turn up in the line, so their words come from the reason.
        const EAfComPortCoreError error(c.reason == Reason::Other ? "Error opening COM3: odd" : "x",
                                        c.reason, c.device, c.holder);
        EXPECT_EQ(DeviceSearch::UnopenedLine(3, error), c.line);
    }
}

} // namespace
