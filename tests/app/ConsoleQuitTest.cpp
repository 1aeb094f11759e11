// Escape at each stage of the program. Asking the application to end cannot be taken back,
// so every test here needs a process of its own, as CTest runs them (one test per run).
#include "Application.h"
#include "Edit.h"
#include "Label.h"
#include "MappedPorts.h"
#include "ModalWatcher.h"
#include "Unit1.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ConsoleQuit : public testing::Test {
protected:
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        ASSERT_FALSE(Application->Terminated()) << "run each test in a process of its own";
        form = std::make_unique<TForm1>();
        Form1 = form.get();
    }
    void TearDown() override { Form1 = nullptr; }

    // The program's main loop, from showing the window to its end; a loop that does not end
    // within `limit` counts as a failure.
    int RunProgram(int limit = 10000) {
        form->show();
        QTimer::singleShot(limit, [] { QCoreApplication::exit(99); });
        return Application->Run();
    }
    void PressEscapeOn(QWidget* target) { QTest::keyClick(target, Qt::Key_Escape); }

    MappedPorts ports;
    ModalWatcher boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(ConsoleQuit, EscapeWhileWaitingEndsTheProgramBeforeAnySearch) {
    ports.AddPort(3, "[Ready]");
    QTimer::singleShot(0, [this] { PressEscapeOn(form.get()); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(ports.Opened().empty());
    EXPECT_EQ(form->Label1->Caption(), "Searching KXR...");
}

TEST_F(ConsoleQuit, ClosingTheWindowEndsTheProgram) {
    ports.AddPort(3, "[Ready]");
    QTimer::singleShot(0, [this] { form->close(); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(ConsoleQuit, ClosingTheWindowDuringTheSearchClosesTheNotFoundBoxByItself) {
    ports.AddPort(1, "");
    QTimer::singleShot(150, [this] { form->close(); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ports.Opened(), std::vector<int>{1});
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ConsoleQuit, EscapeDuringTheSearchLetsItFinishAndClosesTheNotFoundBoxByItself) {
    KeyboardPeer& first = ports.AddPort(1, "");
    KeyboardPeer& second = ports.AddPort(2, "");
    // Due during the first probe; handled when that probe pumps messages.
    QTimer::singleShot(150, [this] { PressEscapeOn(form.get()); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(ports.Opened(), (std::vector<int>{1, 2}));
    EXPECT_EQ(second.Received(), "[Status?]");
    EXPECT_EQ(first.Received(), "[Status?]");
    EXPECT_EQ(form->Label1->Caption(), "");
    EXPECT_TRUE(boxes.Boxes().empty()) << "the not-found box waited for the user";
}

TEST_F(ConsoleQuit, EscapeAfterTheNotFoundBoxEndsTheProgram) {
    boxes.whileOpen = [this](QMessageBox&) {
        QTimer::singleShot(20, [this] { PressEscapeOn(form.get()); });
    };
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(form->Label1->Caption(), "");
}

TEST_F(ConsoleQuit, EscapeInTheCommandBoxEndsTheProgramAndSendsNothing) {
    KeyboardPeer& keyboard = ports.AddPort(3, "[Ready]");
    form->show();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return form->Label1->Caption() == "KXR found on COM3"; }, 5000));
    keyboard.ClearReceived();
    QTest::keyClicks(form->Edit1, "Led+13");
    PressEscapeOn(form->Edit1);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(form->Edit1->Text(), "Led+13");
    // The line keeps its order: what goes out now arrives alone if Escape sent nothing.
    form->TxComando("Date?");
    EXPECT_EQ(keyboard.WaitFor(7), "[Date?]");
}

} // namespace
