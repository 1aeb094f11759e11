// A typed command longer than the send queue, however long: the error box within a second of
// Enter, nothing sent, and the console goes on. Through the real event path of each backend: the
// driver types (or pastes) the command into the box as a user does and presses Enter. The port is
// open on a line of the line peer, whose end shows what was sent.
#include "LineEnd.h"
#include "LineSetup.h"
#include "UiDriver.h"
#include "Unit1.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Edit.h>
#include <kxr/Panel.h>
#include <kxr/RichEdit.h>

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace kxr;
using namespace kxr::linetest;
using Clock = std::chrono::steady_clock;

namespace {

// Characters that every keyboard layout types without Shift, and that no handler takes.
std::string Command(std::size_t length) {
    const std::string pattern = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = pattern[i % pattern.size()];
    return text;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int PeerPort() {
    if (!LineSetup::Load())
        throw std::runtime_error(LineSetup::Problem());
    return LineSetup::PeerPort();
}

// The console's window with its controls shown, as after the keyboard was found, its port open
// on the peer's line (the search that showing the window starts is left out).
class LongCommand : public testing::Test {
public: // the checks below reach in
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        line.Plug();
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->OnShow = nullptr;
        form->Show();
        for (TControl* c : {static_cast<TControl*>(form->Edit1), static_cast<TControl*>(form->rtf),
                            static_cast<TControl*>(form->RichEdit1)})
            c->SetVisible(true);
        form->ComPort->SetComNumber(static_cast<std::uint16_t>(line.Com()));
        form->ComPort->Open();
        ASSERT_TRUE(form->ComPort->Active());
        form->Edit1->SetFocus();
    }

    void TearDown() override {
        Form1 = nullptr;
        form.reset();
        LineSetup::MapPorts();
        ui.ResetApplication();
    }

    UiDriver& ui = UiDriver::Get();
    PeerLink peer{PeerPort()};
    LineEnd line{peer, 0};
    std::unique_ptr<BoxWatcher> boxes = ui.WatchBoxes();
    std::unique_ptr<TForm1> form;
};

// The box, within `boundMs` of Enter, says that the command of `length` characters did not fit,
// nothing was sent, and the console goes on: the next command is the first on the line.
void ExpectRefusedWithin(double boundMs, LongCommand& t, std::size_t length, double shownAfterMs) {
    ASSERT_EQ(t.boxes->Boxes().size(), 1u);
    EXPECT_LT(shownAfterMs, boundMs) << "the box came " << shownAfterMs << " ms after Enter";
    EXPECT_EQ(t.boxes->Boxes().front().text,
              "Write data error [requested: " + std::to_string(length + 2) +
                  ", free: 2048] - ComPort ");
    t.form->Edit1->SetText("");
    t.ui.Type(*t.form->Edit1, "led+13");
    t.ui.Key(*t.form->Edit1, NamedKey::Enter);
    EXPECT_EQ(t.line.Read(8, 3000), "[led+13]");
}

TEST_F(LongCommand, TypedAheadWithEnterBehind) {
    // 3000 keys and Enter at once, as from a scanner or a program that types: Enter's box must
    // not wait for the keys before it longer than the system takes to deliver them, and a
    // second. What the system takes: as many keys typed on the key grid's panel, which does
    // nothing with them.
    const std::string command = Command(3000);
    Clock::time_point start = Clock::now();
    ui.Type(*form->Panel1, command);
    const double deliveryMs = MsSince(start);

    double shownAfterMs = -1;
    boxes->whileOpen = [&](const ShownBox&) { shownAfterMs = MsSince(start); };
    start = Clock::now();
    ui.TypeAhead(*form->Edit1, command + "\r");
    ASSERT_TRUE(ui.PumpUntil([&] { return !boxes->Boxes().empty(); }, 120000));
    EXPECT_LT(shownAfterMs, deliveryMs + 1000)
        << "the keys reach a control that ignores them in " << deliveryMs << " ms";
    EXPECT_EQ(form->Edit1->Text(), command) << "the command stays in the box";
    ExpectRefusedWithin(1000, *this, command.size(), shownAfterMs - deliveryMs);
}

TEST_F(LongCommand, PastedThenEnter) {
    const std::string command = Command(65536);
    ui.Paste(*form->Edit1, command);
    ASSERT_EQ(form->Edit1->Text(), command);
    double shownAfterMs = -1;
    const Clock::time_point enter = Clock::now();
    boxes->whileOpen = [&](const ShownBox&) { shownAfterMs = MsSince(enter); };
    ui.Key(*form->Edit1, NamedKey::Enter);
    // The log takes the whole command in red before the write is refused: about 1,600 rows laid
    // out, a few tenths of a second (kxr-bench-longline), so the bound is wider.
    ExpectRefusedWithin(2000, *this, command.size(), shownAfterMs);
}

TEST_F(LongCommand, CtrlASelectsTheWholeCommand) {
    ui.Type(*form->Edit1, "led+13");
    ui.Type(*form->Edit1, "a", Ctrl);
    ui.Type(*form->Edit1, "buzzer+");
    EXPECT_EQ(form->Edit1->Text(), "buzzer+");
    // Enter still sends what the box holds.
    ui.Key(*form->Edit1, NamedKey::Enter);
    EXPECT_EQ(line.Read(9, 3000), "[buzzer+]");
    EXPECT_TRUE(boxes->Boxes().empty());
}

} // namespace
