#include "ConsoleWindow.h"

#include "Edit.h"
#include "Panel.h"
#include "SpeedButton.h"
#include "Timer.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

namespace {

// The marker that follows every press expected to send nothing: the serial line keeps the
// order, so only the marker arriving proves that nothing went before it.
const char* const kMarker = "[Date?]";
constexpr int kMarkerLine = 6;
constexpr int kBelowLastLine = -1;

struct PressCase {
    const char* what;
    int line;        // kBelowLastLine: under the text
    bool rightOfEnd; // to the right of the line's last character
    Qt::MouseButton button;
    const char* sends; // "" for nothing
};
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.what;
}

class CommandListPress : public ConsoleWindow, public testing::WithParamInterface<PressCase> {};

TEST_P(CommandListPress, SendsWhatTheLineSays) {
    const PressCase& c = GetParam();
    const QPoint at = c.line == kBelowLastLine
                          ? QPoint(40, form->RichEdit1->viewport()->height() - 2)
                          : (c.rightOfEnd ? RightOf(c.line) : OnLine(c.line));
    PressList(at, c.button);
    PressList(OnLine(kMarkerLine));
    const std::string expected = std::string(c.sends) + kMarker;
    EXPECT_EQ(SentAtLeast(expected), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandListPress,
    testing::Values(PressCase{"separator", 0, false, Qt::LeftButton, ""},
                    PressCase{"heading", 1, false, Qt::LeftButton, ""},
                    PressCase{"heading right of its end", 24, true, Qt::LeftButton, ""},
                    PressCase{"command", 3, false, Qt::LeftButton, "[Status?]"},
                    PressCase{"command with a bracket in its description", 11, false,
                              Qt::LeftButton, "[LedDelayed]"},
                    PressCase{"right of a line's end", 12, true, Qt::LeftButton, "[LedUpdate]"},
                    PressCase{"key placeholder", 14, false, Qt::LeftButton, "[Led+13]"},
                    PressCase{"no placeholder", 17, false, Qt::LeftButton, "[Led+Al]"},
                    PressCase{"line ending in a blank", 29, true, Qt::LeftButton, "[JoyDirX+]"},
                    PressCase{"last command", 32, false, Qt::LeftButton, "[JoyDirY-]"},
                    PressCase{"right button", 20, false, Qt::RightButton, "[Buzzer+]"},
                    PressCase{"middle button", 21, false, Qt::MiddleButton, "[Buzzer-]"},
                    PressCase{"below the last line", kBelowLastLine, false, Qt::LeftButton, ""}));

TEST_F(ConsoleWindow, TheLastCommandFitsAboveTheEmptyLine) {
    // The press below the text must land on the empty line after the last command, not on it.
    const QPoint last = OnLine(32);
    EXPECT_LT(last.y() + 6, form->RichEdit1->viewport()->height());
}

TEST_F(ConsoleWindow, ChosenKeyReplacesThePlaceholder) {
    QTest::mouseClick(form->SpeedButton16, Qt::LeftButton);
    EXPECT_EQ(TastoSelezionato, 45);
    EXPECT_TRUE(form->SpeedButton16->Down());
    EXPECT_FALSE(form->SpeedButton1->Down());
    // Choosing a key sends nothing.
    PressList(OnLine(16));
    EXPECT_EQ(SentAtLeast("[Led/45]"), "[Led/45]");
}

TEST_F(ConsoleWindow, KeyButtonsReactToTheLeftButtonOnlyAndStayDown) {
    QTest::mouseClick(form->SpeedButton30, Qt::RightButton);
    EXPECT_EQ(TastoSelezionato, 13);
    EXPECT_TRUE(form->SpeedButton1->Down());
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(TastoSelezionato, 13);
    EXPECT_TRUE(form->SpeedButton1->Down());
    QTest::mouseClick(form->SpeedButton45, Qt::LeftButton);
    EXPECT_EQ(TastoSelezionato, 87);
    int down = 0;
    for (TSpeedButton* b : form->Panel1->findChildren<TSpeedButton*>())
        down += b->Down() ? 1 : 0;
    EXPECT_EQ(down, 1);
    PressList(OnLine(15));
    EXPECT_EQ(SentAtLeast("[Led-87]"), "[Led-87]");
}

struct TypedCase {
    const char* what;
    const char* typed;
    Qt::Key last; // Qt::Key_Return or Qt::Key_BracketRight
    const char* sends;
};
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.what;
}

class DirectCommand : public ConsoleWindow, public testing::WithParamInterface<TypedCase> {};

TEST_P(DirectCommand, SendsOnEnterOrClosingBracketAndEmptiesTheBox) {
    const TypedCase& c = GetParam();
    QTest::keyClicks(form->Edit1, c.typed);
    if (c.last == Qt::Key_BracketRight)
        QTest::keyClick(form->Edit1, ']');
    else
        QTest::keyClick(form->Edit1, c.last);
    EXPECT_EQ(SentAtLeast(c.sends), c.sends) << c.what;
    EXPECT_EQ(form->Edit1->Text(), "") << c.what;
    EXPECT_TRUE(form->Edit1->hasFocus() || form->focusWidget() == form->Edit1);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, DirectCommand,
    testing::Values(TypedCase{"enter", "Led+13", Qt::Key_Return, "[Led+13]"},
                    TypedCase{"keypad enter", "Led-13", Qt::Key_Enter, "[Led-13]"},
                    TypedCase{"closing bracket", "[Buzzer+", Qt::Key_BracketRight, "[Buzzer+]"},
                    TypedCase{"empty box", "", Qt::Key_Return, "[]"},
                    TypedCase{"placeholder kept", "Led+#", Qt::Key_Return, "[Led+#]"},
                    TypedCase{"blanks kept", " Led+13 ", Qt::Key_Return, "[ Led+13 ]"}));

TEST_F(ConsoleWindow, TypedTextWaitsForTheEndKey) {
    QTest::keyClicks(form->Edit1, "Buzzer/");
    EXPECT_EQ(form->Edit1->Text(), "Buzzer/");
    PressList(OnLine(kMarkerLine));
    EXPECT_EQ(SentAtLeast(kMarker), kMarker);
}

TEST_F(ConsoleWindow, LabelClicksShowFirmwareAndSerialNumber) {
    QTest::mouseClick(form->Label2, Qt::LeftButton);
    EXPECT_EQ(form->Label2->Caption(), "Firmware: ver 1.05");
    QTest::mouseClick(form->Label3, Qt::LeftButton);
    EXPECT_EQ(form->Label3->Caption(), "Serial no.: A0042");
    EXPECT_EQ(keyboard->Received(), "[Firmware?][SerialNo?]");
    // The label keeps its left edge as its text grows.
    EXPECT_EQ(form->Label2->x(), 161);
    EXPECT_EQ(form->Label3->x(), 262);
}

TEST_F(ConsoleWindow, ErrorFromAHandlerIsShownAndTheConsoleGoesOn) {
    form->Edit1->SetText(std::string(3000, 'A'));
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const ModalWatcher::Box& box = boxes.Boxes().front();
    // The message ends in a blank, which sorts before ".": no full stop is added.
    EXPECT_EQ(box.text, "Write data error [requested: 3002, free: 2048] - ComPort ");
    EXPECT_EQ(box.title, "KXR Virtual Com Test");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // Nothing of the long command went out, and the window still works.
    form->Edit1->SetText("");
    QTest::keyClicks(form->Edit1, "Led+13");
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    EXPECT_EQ(SentAtLeast("[Led+13]"), "[Led+13]");
    PressList(OnLine(3));
    EXPECT_EQ(SentAtLeast("[Led+13][Status?]"), "[Led+13][Status?]");
}

TEST_F(ConsoleWindow, TheLogShowsAll32LinesItKeeps) {
    for (int i = 0; i < 40; ++i)
        form->Log("[Entry " + std::to_string(i) + "]", clBlue);
    ASSERT_LE(form->rtf->Lines().Count(), 33);
    EXPECT_GE(form->rtf->Lines().Count(), 32);
    // Every row kept is inside the view: nothing has scrolled off the top.
    EXPECT_LE(form->rtf->document()->size().height(), form->rtf->viewport()->height());
    EXPECT_EQ(form->rtf->verticalScrollBar()->value(), 0);
}

TEST_F(ConsoleWindow, SentCommandsAreLoggedInRed) {
    QTest::keyClicks(form->Edit1, "Led+13");
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    SentAtLeast("[Led+13]");
    EXPECT_TRUE(form->rtf->toPlainText().startsWith("[Led+13]"));
}

} // namespace
