/*
 * Runs the port search against pseudo-terminals and checks what it returns, which ports it tries,
 * what it leaves open and what the user sees. The fixture holds the window, the serial component
 * and the exchange; Search and SearchOn build a fresh screen and search over them, so lasting
 * effects are read from the fixture afterwards. The mapped ports note each open attempt with the
 * label text of that moment, the peers keep what was sent to them, and the box watcher records
 * message boxes. Two plain tests call static functions and need neither window nor ports.
 */
#include "DeviceSearch.h"

#include "DeviceExchange.h"
#include "DeviceHolder.h"
#include "FakeSystem.h"
#include "MappedPorts.h"
#include "TrafficLog.h"
#include "UiDriver.h"
#include "WindowSearchScreen.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Edit.h>
#include <kxr/Exceptions.h>
#include <kxr/Form.h>
#include <kxr/Label.h>
#include <kxr/Panel.h>
#include <kxr/RichEdit.h>

#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace kxr;

namespace {

// The search on its own, on a window of the console's controls: the status label, ten console
// controls, the log view and the command box, the serial component and the exchange, over
// mapped pseudo-terminals.
class DeviceSearchTest : public testing::Test {
protected:
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        window.SetBounds(0, 0, 900, 480);
        status.SetBounds(8, 16, 82, 13);
        status.SetCaption("Searching KXR...");
        // Hidden before the window shows, so a console control seen later was revealed by the
        // search.
        for (TControl* control : Console())
            control->SetVisible(false);
        edit.SetBounds(368, 64, 233, 19);
        rtf.SetBounds(608, 64, 265, 377);
        window.Show();
        // The label is read at each open attempt, which lets a test tell the progress text that
        // stood when a given port was tried.
        ports.WatchStatus([this] { return status.Caption(); });
    }

    // Several tests end with the port open, after a failed search as well as after a find, so it
    // is closed here while the peers behind it still exist.
    void TearDown() override { comPort.Close(); }

    // In the order the search must reveal them.
    std::vector<TControl*> Console() {
        return {&edit,   &rtf,       &label2, &label3, &label5,
                &label7, &richEdit1, &label6, &label4, &panel1};
    }

    int Search() {
        WindowSearchScreen screen(status, Console(), rtf, edit);
        DeviceSearch search(comPort, exchange, screen);
        return search.CercaKxr();
    }
    int SearchOn(int number) {
        WindowSearchScreen screen(status, Console(), rtf, edit);
        DeviceSearch search(comPort, exchange, screen);
        return search.CercaKxrSu(number);
    }

    UiDriver& ui = UiDriver::Get();
    // Declared ahead of comPort and so destroyed after it: the device resolver and the peers
    // outlast the component that uses them.
    MappedPorts ports;
    std::unique_ptr<BoxWatcher> boxes = ui.WatchBoxes();
    TForm window;
    TLabel& status = *new TLabel(&window);
    TEdit& edit = *new TEdit(&window);
    TRichEdit& rtf = *new TRichEdit(&window);
    TLabel& label2 = *new TLabel(&window);
    TLabel& label3 = *new TLabel(&window);
    TLabel& label4 = *new TLabel(&window);
    TLabel& label5 = *new TLabel(&window);
    TLabel& label6 = *new TLabel(&window);
    TLabel& label7 = *new TLabel(&window);
    TRichEdit& richEdit1 = *new TRichEdit(&window);
    TPanel& panel1 = *new TPanel(&window);
    // Has to stay below the controls: Console() takes the address of each reference, and members
    // are bound in order of declaration.
    std::unique_ptr<ShowRecorder> order = ui.RecordShows(Console());
    TAfComPort comPort{nullptr};
    TrafficLog log{rtf};
    DeviceExchange exchange{comPort, &log};
};

// Ends without a line break. Where ports failed to open, the expected text goes on with an empty
// line and one line for each such port.
const std::string kNotFoundShown =
    "KXR Virtual Com not found!\n"
    "If the keyboard is configured as a HID Joystick\n"
    "calibrate and test it in Control Panel/Game devices/KXR/Properties";

TEST(DeviceSearchPortNumber, TakesCharactersFourToSixByTheIntegerRule) {
    // The first three characters are not checked (XYZ7 gives 7), and at most three after them
    // count, so COM1000 gives 100. A leading blank, a sign and $ for hexadecimal are accepted, $1F
    // being 31, but a trailing blank or letter spoils the number. The range is not applied here:
    // 0, -1 and 257 come back as they are and are refused later by the search.
    const struct {
        const char* name;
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

TEST_F(DeviceSearchTest, TriesThePortsInSortedOrderAndShowsEachOnTheStatusLabel) {
    // Added out of order on purpose. The names sort as text, not by number, so COM10 comes before
    // COM2. An empty reply makes a silent peer, which keeps the search going to the end of the
    // list.
    ports.AddPort(10, "");
    ports.AddPort(2, "");
    ports.AddPort(1, "");
    EXPECT_EQ(Search(), -1);
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 10, 2}));
    EXPECT_EQ(ports.StatusAtOpen(),
              (std::vector<std::string>{"Testing COM1...", "Testing COM10...", "Testing COM2..."}));
}

TEST_F(DeviceSearchTest, FirstOfTwoAnsweringPortsWinsAndTheOtherIsNeverOpened) {
    // COM7 is listed first, so the win of COM4 comes from the sorting and not from the order of
    // the list.
    KeyboardPeer& second = ports.AddPort(7, "[Ready]");
    KeyboardPeer& first = ports.AddPort(4, "[Ready]");
    EXPECT_EQ(Search(), 4);
    EXPECT_EQ(ports.Opened(), std::vector<int>{4});
    EXPECT_EQ(first.Received(), "[Status?]");
    EXPECT_EQ(second.Received(), "");
    EXPECT_TRUE(comPort.Active());
    EXPECT_EQ(comPort.ComNumber(), 4);
}

TEST_F(DeviceSearchTest, NumbersOutOfRangeArePassedOverWithoutTouchingLabelOrPort) {
    // These names are listed with no device behind them; an attempt to open one would still appear
    // in Opened().
    ports.ListName("COM0");
    ports.ListName("COM257");
    ports.ListName("COM-1");
    boxes->whileOpen = [this](const ShownBox&) {
        // Only the not-found step has changed the label by now.
        EXPECT_EQ(status.Caption(), "");
    };
    EXPECT_EQ(Search(), -1);
    EXPECT_TRUE(ports.Opened().empty());
    EXPECT_EQ(comPort.ComNumber(), 0);
    EXPECT_FALSE(comPort.Active());
    ASSERT_EQ(boxes->Boxes().size(), 1u);
}

TEST_F(DeviceSearchTest, NumbersOutOfRangeBetweenProbesLeaveTheLastProgressText) {
    // COM257 sorts between COM1 and COM5, so a bad number is met between two real probes, not just
    // before the first.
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

TEST_F(DeviceSearchTest, PortThatCannotBeOpenedIsPassedOverInSilence) {
    // Opened() counts attempts, since the number is noted before the device is opened. That is why
    // the dead COM1 appears in it below.
    ports.AddDeadPort(1);
    ports.AddPort(2, "[Ready]");
    EXPECT_EQ(Search(), 2);
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(boxes->Boxes().empty()) << "no error box for the port that failed";
}

TEST_F(DeviceSearchTest, NameThatGivesNoNumberNoLongerStopsTheSearch) {
    // CNCA0 sorts before COM1; its "A0" is no number, and a keyboard behind it is still found.
    ports.ListName("CNCA0");
    // Nothing follows the third character here, the other way for a name to give no number.
    ports.ListName("COM");
    ports.AddPort(1, "[Ready]");
    EXPECT_EQ(Search(), 1);
    EXPECT_TRUE(boxes->Boxes().empty());
    EXPECT_EQ(status.Caption(), "KXR found on COM1");
}

TEST_F(DeviceSearchTest, EmptyListShowsTheNotFoundMessageAndGivesMinusOne) {
    EXPECT_EQ(Search(), -1);
    EXPECT_TRUE(ports.Opened().empty());
    EXPECT_EQ(status.Caption(), "");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    const ShownBox& box = boxes->Boxes().front();
    // The title is the application's, as set in SetUp.
    EXPECT_EQ(box.title, "KXR Virtual Com Test");
    EXPECT_EQ(box.text, kNotFoundShown);
    EXPECT_EQ(box.icon, ShownBox::Icon::None);
    EXPECT_EQ(box.buttons, 1);
    for (TControl* control : Console())
        EXPECT_FALSE(ui.IsShown(*control));
}

TEST_F(DeviceSearchTest, FoundStateRevealsTheConsoleEmptiesTheLogAndFocusesTheBox) {
    KeyboardPeer& silent = ports.AddPort(1, "");
    ports.AddDeadPort(2);
    KeyboardPeer& keyboard = ports.AddPort(3, "[Ready]");
    KeyboardPeer& later = ports.AddPort(4, "[Ready]");
    // Text already in the log before the search must be gone after it as well.
    rtf.SetSelText("left over");

    EXPECT_EQ(Search(), 3);

    // Compares the whole sequence, so a control revealed twice, left out or out of turn fails here
    // even if all are visible in the end.
    EXPECT_EQ(order->Order(), Console());
    for (TControl* control : Console())
        EXPECT_TRUE(ui.IsShown(*control));
    EXPECT_EQ(ui.ShownText(rtf), u"");
    EXPECT_TRUE(edit.Focused());
    EXPECT_EQ(status.Caption(), "KXR found on COM3");
    EXPECT_TRUE(comPort.Active());
    EXPECT_EQ(comPort.ComNumber(), 3);
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(silent.Received(), "[Status?]");
    EXPECT_EQ(keyboard.Received(), "[Status?]");
    EXPECT_EQ(later.Received(), "");
    EXPECT_TRUE(boxes->Boxes().empty());
}

struct ReplyCase {
    const char* reply; // "" for none
    bool found;
};
// Found by GoogleTest through the namespace of ReplyCase, so it must stay beside that type. Going
// through std::string prints the reply quoted and with its line breaks escaped.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.reply)) << (c.found ? " found" : " not found");
}

class DeviceSearchReplyTest : public DeviceSearchTest,
                              public testing::WithParamInterface<ReplyCase> {};

// COM6 is the sole port, so a refused reply has no other port to fall back on and must end in the
// not-found box.
TEST_P(DeviceSearchReplyTest, OnlyAReadyReplyMakesThePortTheDeviceLink) {
    ports.AddPort(6, GetParam().reply);
    EXPECT_EQ(Search(), GetParam().found ? 6 : -1);
    EXPECT_EQ(boxes->Boxes().size(), GetParam().found ? 0u : 1u);
}

// Text between Ready and the closing bracket is accepted, as in [Ready 2]. The case of the letters
// and both brackets matter, and a line end after the bracket already makes the reply a wrong one.
INSTANTIATE_TEST_SUITE_P(Replies, DeviceSearchReplyTest,
                         testing::Values(ReplyCase{"[Ready]", true}, ReplyCase{"[Ready 2]", true},
                                         ReplyCase{"[ready]", false}, ReplyCase{"Ready", false},
                                         ReplyCase{"[Ready]\r\n", false}, ReplyCase{"", false}));

// One port of each kind: COM1 opens but stays silent and so is not named, COM2 is held elsewhere,
// COM3 has no device. The two failures are listed in the order they were tried.
TEST_F(DeviceSearchTest, PortsThatCouldNotBeOpenedAreNamedAfterTheNotFoundMessage) {
    ports.AddPort(1, "");
    KeyboardPeer& held = ports.AddPort(2, "[Ready]");
    ports.AddDeadPort(3);
    // Another program has COM2 open, the keyboard behind it included: it is not probed, so
    // nothing lands in that program's line.
    DeviceHolder other(ports.Device(2));
    EXPECT_EQ(Search(), -1);
    EXPECT_EQ(held.Received(), "");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes().front().text,
              kNotFoundShown + "\n\nCOM2: " + ports.Device(2) + ": in use by sleep (pid " +
                  std::to_string(other.Pid()) + ")\nCOM3: no such device");
}

// A silent port and one with a wrong answer both count as opened, so neither gets a line of its
// own.
TEST_F(DeviceSearchTest, WhenEveryPortOpenedTheMessageIsTheThreeLinesAlone) {
    ports.AddPort(1, "");
    ports.AddPort(2, "[ready]");
    EXPECT_EQ(Search(), -1);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes().front().text, kNotFoundShown);
}

TEST_F(DeviceSearchTest, APortTheUserMayNotOpenIsNamedWithWhatToDo) {
    // Permission bits do not stop root, so the open would succeed and the keyboard would be found.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open every device (the command-line check covers this as "
                        "another user)";
    ports.AddPort(4, "[Ready]");
    // Taking away all permission bits shuts out even the owner, which is the user running the
    // test.
    ASSERT_EQ(::chmod(ports.Device(4).c_str(), 0), 0);
    EXPECT_EQ(Search(), -1);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    const std::string& text = boxes->Boxes().front().text;
    // Looks for a part of the message, so further text after the advice does not fail the test.
    EXPECT_NE(text.find("\n\nCOM4: " + ports.Device(4) +
                        ": permission denied; let yourself in: chmod u+rw " + ports.Device(4)),
              std::string::npos)
        << text;
}

TEST_F(DeviceSearchTest, AfterTheNotFoundMessageTheLastPortOpenedStaysOpen) {
    // Nothing closes the port when the search gives up. (Each probe closes the port before it
    // opens its own, so the last port tried is the one left open, if it opened.)
    ports.AddDeadPort(1);
    ports.AddPort(2, "");
    // Checked inside the box too, because the port must already be open while the user reads the
    // message, not just after the search returns.
    boxes->whileOpen = [this](const ShownBox&) {
        EXPECT_TRUE(comPort.Active()) << "while the message shows";
    };
    EXPECT_EQ(Search(), -1);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_TRUE(comPort.Active());
    EXPECT_EQ(comPort.ComNumber(), 2);
}

TEST_F(DeviceSearchTest, AnErrorOfThePortListEndsTheSearchBeforeAnyPortIsTried) {
    ports.AddPort(1, "[Ready]");
    // The failure comes while the names are read. The exception leaves Search() uncaught, with the
    // label still as SetUp wrote it and no box shown.
    ports.FailNameReads();
    EXPECT_THROW(Search(), ERegistryException);
    EXPECT_TRUE(ports.Opened().empty());
    EXPECT_TRUE(boxes->Boxes().empty());
    EXPECT_EQ(status.Caption(), "Searching KXR...");
}

// Together with the refusal of 0 and 257 in the other tests, this fixes the accepted range at 1 to
// 256.
TEST_F(DeviceSearchTest, TheLastPortNumberIsTriedToo) {
    ports.AddPort(256, "[Ready]");
    EXPECT_EQ(Search(), 256);
    EXPECT_EQ(ports.Opened(), std::vector<int>{256});
    EXPECT_EQ(status.Caption(), "KXR found on COM256");
}

// COM1 would answer too, and a full search would stop there; asking for COM3 must leave it alone.
TEST_F(DeviceSearchTest, OnOnePortOnlyThatPortIsProbedTheSameWay) {
    KeyboardPeer& first = ports.AddPort(1, "[Ready]");
    KeyboardPeer& chosen = ports.AddPort(3, "[Ready]");
    EXPECT_EQ(SearchOn(3), 3);
    EXPECT_EQ(ports.Opened(), std::vector<int>{3});
    EXPECT_EQ(ports.StatusAtOpen(), std::vector<std::string>{"Testing COM3..."});
    EXPECT_EQ(status.Caption(), "KXR found on COM3");
    EXPECT_EQ(chosen.Received(), "[Status?]");
    EXPECT_EQ(first.Received(), "");
    EXPECT_TRUE(comPort.Active());
    EXPECT_EQ(order->Order(), Console());
}

// The keyboard on COM1 is no substitute: when the chosen port fails, the search ends without
// trying another.
TEST_F(DeviceSearchTest, OnOnePortThatCannotBeOpenedTheMessageSaysWhy) {
    ports.AddPort(1, "[Ready]");
    ports.AddDeadPort(2);
    EXPECT_EQ(SearchOn(2), -1);
    EXPECT_EQ(ports.Opened(), std::vector<int>{2});
    EXPECT_EQ(status.Caption(), "");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes().front().text, kNotFoundShown + "\n\nCOM2: no such device");
}

// The number is refused before any open, so there is no failed port to name and the message is the
// plain one.
TEST_F(DeviceSearchTest, OnOnePortOutOfRangeNothingIsOpened) {
    ports.AddPort(1, "[Ready]");
    EXPECT_EQ(SearchOn(257), -1);
    EXPECT_TRUE(ports.Opened().empty());
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes().front().text, kNotFoundShown);
}

TEST(DeviceSearchUnopened, EachReasonInWordsAUserCanActOnAfterTheDevice) {
    // A machine with a USB serial adapter and nothing else: no user, no service.
    FakeSystem system;
    // The ids, maker, product and serial number given here reappear in the expected text below;
    // 1-2 does not.
    system.UsbSerial("ttyUSB0", {"1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50"});
    const std::string adapter = "COM3: /dev/ttyUSB0, FTDI FT232R USB UART (0403:6001, serial A50)";
    using Reason = EAfComPortCoreError::Reason;
    // ttyUSB0 is known to the fake system and gets the full description, ttyUSB1 is not and
    // appears by path alone, and an empty device leaves just the port name.
    const struct {
        Reason reason;
        std::string device;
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
        // The exception's own text is to appear for Reason::Other alone. The others carry "x",
        // which would break the comparison of the whole line if it leaked in.
        const EAfComPortCoreError error(c.reason == Reason::Other ? "Error opening COM3: odd" : "x",
                                        c.reason, c.device, c.holder);
        EXPECT_EQ(DeviceSearch::UnopenedLine(3, error), c.line);
    }
}

} // namespace
