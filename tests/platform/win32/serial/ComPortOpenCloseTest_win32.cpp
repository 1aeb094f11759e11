// Opening and closing: what a closed port does, why an open fails, the line settings, and
// opening again.
#include "DataRecorder_win32.h"
#include "LineSetup_win32.h"
#include "PeerLink_win32.h"
#include "UiWait_win32.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Exceptions.h>

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

namespace kxr::linetest {
namespace {

class ComPortOpenClose : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LineSetup::Load()) << LineSetup::Problem();
        peer = std::make_unique<PeerLink>(LineSetup::PeerPort());
        peer->Open(0);
        peer->Open(1);
        port.SetName("ComPort");
    }
    void TearDown() override {
        // Closed first, so that messages still queued find a closed port; they are then handled
        // while the port still exists.
        port.Close();
        TAfComPort::SetDeviceResolver(nullptr);
        Application->ProcessMessages();
    }

    void OpenLine(int line) {
        port.SetComNumber(static_cast<std::uint16_t>(LineSetup::Com(line)));
        port.Open();
        ASSERT_TRUE(port.Active());
    }

    // A command out, a reply in, on `line`.
    void ExpectExchange(int line) {
        // Takes over OnDataRecived for this scope and clears it on the way out, so a handler set
        // earlier does not survive the call.
        DataRecorder recorder(port);
        port.WriteString("[Status?]");
        // 9 is the length of "[Status?]": Read returns once that many bytes are in, and the 5000
        // ms only bound a failure.
        EXPECT_EQ(peer->Read(line, 9, 5000), "[Status?]");
        peer->Write(line, "[Ready]");
        EXPECT_TRUE(UiWait::PumpUntil([&] { return recorder.bytes.size() >= 7; }, 5000));
        EXPECT_EQ(recorder.bytes, "[Ready]");
    }

    // Declared before the port and so destroyed after it: the peer's connection outlasts the port.
    std::unique_ptr<PeerLink> peer;
    TAfComPort port{nullptr};
};

TEST_F(ComPortOpenClose, AClosedPortRefusesWritesAndReadsNothing) {
    struct Case {
        const char* name;
        bool usedBefore;
    };
    for (const Case& c : {Case{"never opened", false}, Case{"closed after use", true}}) {
        SCOPED_TRACE(c.name);
        if (c.usedBefore) {
            OpenLine(0);
            DataRecorder recorder(port);
            // The handler runs but leaves "[unread]" in the port, so the ReadString below has to
            // come back empty although bytes were waiting at the close.
            recorder.reads = [](int) { return false; };
            peer->Write(0, "[unread]");
            ASSERT_TRUE(UiWait::PumpUntil([&] { return recorder.calls > 0; }, 5000));
            port.Close();
        }
        EXPECT_FALSE(port.Active());
        EXPECT_FALSE(port.DTR());
        EXPECT_FALSE(port.RTS());
        EXPECT_EQ(port.OutFree(), 0);
        EXPECT_EQ(port.ReadString(), "");
        try {
            port.WriteString("[Status?]");
            ADD_FAILURE() << "a closed port took a write";
        } catch (const EAfComPortError& e) {
            // 9 is the length of "[Status?]", 0 is what OutFree reports, and the name at the end
            // is the one SetUp gave the port.
            EXPECT_EQ(e.Message(), "Write data error [requested: 9, free: 0] - ComPort ");
        }
        EXPECT_NO_THROW(port.WriteString("")); // nothing to write: nothing to refuse
        EXPECT_NO_THROW(port.PurgeRx());
        EXPECT_NO_THROW(port.PurgeTx());
        EXPECT_NO_THROW(port.Close());
        // Waits 200 ms for a single byte: nothing may have reached the line from the refused
        // write.
        EXPECT_EQ(peer->Read(0, 1, 200), "");
    }
}

TEST_F(ComPortOpenClose, AnOpenThatFailsSaysWhyAndLeavesThePortClosed) {
    struct Case {
        const char* name;
        int number;
        bool resolverGivesNothing;
        const char* device;
    };
    // The cases keep bare pointers into this string and into missing, so both have to live as long
    // as the loop.
    const std::string unmapped = "\\\\.\\COM" + std::to_string(LineSetup::UnmappedCom());
    const auto missing = TAfComPort::ResolveDevice(LineSetup::Com(LineSetup::MissingLine));
    const Case cases[] = {
        {"port Wine does not map", LineSetup::UnmappedCom(), false, unmapped.c_str()},
        {"port mapped to a link to nothing", LineSetup::Com(LineSetup::MissingLine), false,
         missing->c_str()},
        {"number that leads to no device", 5, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional means that the number has no device: the error's Device() is then
        // empty, while its message still names COM5.
        if (c.resolverGivesNothing)
            TAfComPort::SetDeviceResolver([](int) { return std::optional<std::string>(); });
        port.SetComNumber(static_cast<std::uint16_t>(c.number));
        try {
            port.Open();
            ADD_FAILURE() << "the port opened";
        } catch (const EAfComPortCoreError& e) {
            EXPECT_EQ(e.Why(), EAfComPortCoreError::Reason::NoSuchDevice) << e.Message();
            EXPECT_EQ(e.Device(), c.device);
            EXPECT_NE(e.Message().find("COM" + std::to_string(c.number)), std::string::npos)
                << e.Message();
            std::printf("[ message  ] %s\n", e.Message().c_str());
        }
        EXPECT_FALSE(port.Active());
        EXPECT_FALSE(port.DTR());
        EXPECT_FALSE(port.RTS());
        EXPECT_EQ(port.OutFree(), 0);
        TAfComPort::SetDeviceResolver(nullptr);
    }
    // A failed open leaves nothing behind that stops the next one.
    OpenLine(0);
    ExpectExchange(0);
}

TEST_F(ComPortOpenClose, OpenSetsTheLineUp) {
    // The peer's pseudo-terminal starts cooked, at 38400 with XON/XOFF and echo: every value
    // below is the port's doing.
    EXPECT_FALSE(port.DTR());
    EXPECT_FALSE(port.RTS());
    OpenLine(0);
    // A pseudo-terminal has no modem lines that the peer could read back (TIOCMGET fails on
    // it): what the port raised is what it reports, DTR and RTS for as long as it is open.
    EXPECT_TRUE(port.DTR());
    EXPECT_TRUE(port.RTS());
    std::map<std::string, std::string> settings;
    std::istringstream pairs(peer->Settings(0));
    for (std::string pair; pairs >> pair;) {
        // "ixon=0" becomes settings["ixon"] = "0". A word without "=" is stored under itself,
        // because npos + 1 is 0 and both halves are then the whole word.
        const auto equals = pair.find('=');
        settings[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    const std::pair<const char*, const char*> expected[] = {
        {"ispeed", "115200"}, {"ospeed", "115200"}, {"csize", "8"},  {"parenb", "0"},
        {"cstopb", "0"},      {"crtscts", "0"},     {"ixon", "0"},   {"ixoff", "0"},
        {"inpck", "0"},       {"istrip", "0"},      {"icrnl", "0"},  {"inlcr", "0"},
        {"igncr", "0"},       {"opost", "0"},       {"icanon", "0"}, {"echo", "0"},
        {"isig", "0"},        {"cread", "1"},
    };
    // A setting that the peer did not report reads as an empty string here, and so fails instead
    // of being passed over.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(settings[name], value) << name;
}

TEST_F(ComPortOpenClose, APortOpensAgainAfterClose) {
    struct Case {
        const char* name;
        bool freshLine;
    };
    OpenLine(0);
    // Each round closes the port that the round before, or OpenLine, left open.
    for (const Case& c :
         {Case{"same line", false}, Case{"fresh line", true}, Case{"same", false}}) {
        SCOPED_TRACE(c.name);
        port.Close();
        EXPECT_FALSE(port.Active());
        EXPECT_FALSE(port.DTR());
        EXPECT_FALSE(port.RTS());
        // The pseudo-terminal is replaced while the port is closed, so the next Open has to reach
        // the new one through the same COM number.
        if (c.freshLine)
            peer->Open(0);
        port.Open();
        ASSERT_TRUE(port.Active());
        EXPECT_TRUE(port.DTR());
        EXPECT_TRUE(port.RTS());
        ExpectExchange(0);
    }
}

TEST_F(ComPortOpenClose, OpenOnAnOpenPortChangesNothing) {
    OpenLine(0);
    port.WriteString("[Led+13]");
    port.Open();
    port.WriteString("[Led-13]");
    // Two commands of 8 bytes each, in order: the second Open neither dropped the first command
    // nor cut the line.
    EXPECT_EQ(peer->Read(0, 16, 5000), "[Led+13][Led-13]");
    ExpectExchange(0);
}

TEST_F(ComPortOpenClose, PortsAboveNineOpenThroughTheDeviceNamespace) {
    const int number = LineSetup::Com(1);
    EXPECT_EQ(TAfComPort::ResolveDevice(number), "\\\\.\\COM" + std::to_string(number));
    OpenLine(1);
    ExpectExchange(1);
}

TEST_F(ComPortOpenClose, ANewNumberMovesAnOpenPort) {
    OpenLine(0);
    port.SetComNumber(static_cast<std::uint16_t>(LineSetup::Com(1)));
    // No Open call comes between: setting the number alone has to leave the port open on the new
    // device.
    ASSERT_TRUE(port.Active());
    ExpectExchange(1);
    EXPECT_EQ(peer->Read(0, 1, 200), "") << "line 0 still got bytes";
}

} // namespace
} // namespace kxr::linetest
