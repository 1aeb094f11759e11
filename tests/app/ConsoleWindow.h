#pragma once

#include "MappedPorts.h"
#include "UiDriver.h"
#include "Unit1.h"

#include <kxr/Application.h>
#include <kxr/Label.h>
#include <kxr/RichEdit.h>

#include <gtest/gtest.h>
#include <memory>

// The whole window, shown, with the keyboard on COM3 of a pseudo-terminal. The fixture waits
// until the search has found it, then forgets the probe.
class ConsoleWindow : public testing::Test {
public: // the tables of presses below reach in
    void SetUp() override {
        kxr::Application->SetTitle("KXR Virtual Com Test");
        keyboard = &ports.AddPort(3, "[Ready]", Answers());
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->Show();
        ASSERT_TRUE(
            ui.PumpUntil([this] { return form->Label1->Caption() == "KXR found on COM3"; }, 5000));
        keyboard->ClearReceived();
    }

    void TearDown() override {
        Form1 = nullptr;
        form.reset();
        ui.ResetApplication();
    }

    // What the keyboard answers besides [Status?].
    virtual KeyboardPeer::Answers Answers() const {
        return {{"[Firmware?]", "[Firmware=1.05]"}, {"[SerialNo?]", "[SerialNo=A0042]"}};
    }

    // A point on line `line` of the command list, `column` characters in.
    Point OnLine(int line, int column = 2) {
        const Rect at = ui.CharacterRect(*form->RichEdit1, line, column);
        return {at.Centre().x + 2, at.Centre().y};
    }
    // Right of the end of line `line`, near the list's right edge.
    Point RightOf(int line) { return {ui.ClientRect(*form->RichEdit1).width - 3, OnLine(line).y}; }
    void PressList(Point at, Button button = Button::Left) {
        ui.Click(*form->RichEdit1, at, button);
    }
    // What reached the keyboard once `expected` bytes came (or the wait ran out), with the
    // console's own messages handled meanwhile.
    std::string SentAtLeast(const std::string& expected) {
        ui.PumpUntil([&] { return keyboard->Received().size() >= expected.size(); });
        return keyboard->WaitFor(expected.size());
    }

    UiDriver& ui = UiDriver::Get();
    MappedPorts ports;
    KeyboardPeer* keyboard = nullptr;
    std::unique_ptr<BoxWatcher> boxes = ui.WatchBoxes();
    std::unique_ptr<TForm1> form;
};
