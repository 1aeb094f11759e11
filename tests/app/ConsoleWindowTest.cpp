/*
 * Drives the shown console window as a user would, with clicks and keys, and checks what reaches
 * the keyboard at the other end of the port, what the controls show and what the log holds. The
 * fixture hands over a window that has found its port and a keyboard whose received bytes are
 * cleared, so expectations start from an empty line. Tables of cases feed the parameterized tests.
 * Where a test must show that something sent nothing, it presses a known command afterwards and
 * compares the whole stream.
 */
#include "ConsoleWindow.h"

#include <kxr/Edit.h>
#include <kxr/Panel.h>
#include <kxr/SpeedButton.h>

#include <functional>

using namespace kxr;

namespace {

// The marker that follows every press expected to send nothing: the serial line keeps the
// order, so only the marker arriving proves that nothing went before it.
const char* const kMarker = "[Date?]";
// Must stay the line of the command list that sends kMarker; if the list gains or loses a line
// above it, the tests that press it fail together.
constexpr int kMarkerLine = 6;
// Lines count from 0, so -1 can't be mistaken for a line of the list.
constexpr int kBelowLastLine = -1;

// One press on the command list and the text it should send, brackets included. With
// kBelowLastLine the press position is fixed and `rightOfEnd` is not read.
struct PressCase {
    const char* what;
    int line;        // kBelowLastLine: under the text
    bool rightOfEnd; // to the right of the line's last character
    Button button;
    const char* sends; // "" for nothing
};
// GoogleTest finds this by the argument's type and prints the case's name in its output; without
// it the struct would show as raw bytes.
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.what;
}

// ConsoleWindow is a testing::Test already, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CommandListPress : public ConsoleWindow, public testing::WithParamInterface<PressCase> {};

// Presses the line under test, then the marker line, and expects both texts back to back. For
// "separator" that is "[Date?]" alone, 7 bytes; for "command" it is "[Status?][Date?]", 16 bytes.
// An unwanted command would stand before the marker and break the comparison.
TEST_P(CommandListPress, SendsWhatTheLineSays) {
    const PressCase& c = GetParam();
    // The press under the text is 40 pixels in and 2 above the bottom edge, which hits no command
    // only while the last one ends higher up; TheLastCommandFitsAboveTheEmptyLine checks that.
    const Point at = c.line == kBelowLastLine
                         ? Point{40, ui.ClientRect(*form->RichEdit1).height - 2}
                         : (c.rightOfEnd ? RightOf(c.line) : OnLine(c.line));
    PressList(at, c.button);
    PressList(OnLine(kMarkerLine));
    const std::string expected = std::string(c.sends) + kMarker;
    EXPECT_EQ(SentAtLeast(expected), expected) << c.what;
}

// The line numbers and the expected texts follow the window's command list, and change with it.
// The "key placeholder" row expects 13 because that key is the chosen one in a new window. The
// right and middle button rows expect a command just as the left button ones do.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandListPress,
    testing::Values(PressCase{"separator", 0, false, Button::Left, ""},
                    PressCase{"heading", 1, false, Button::Left, ""},
                    PressCase{"heading right of its end", 24, true, Button::Left, ""},
                    PressCase{"command", 3, false, Button::Left, "[Status?]"},
                    PressCase{"command with a bracket in its description", 11, false, Button::Left,
                              "[LedDelayed]"},
                    PressCase{"right of a line's end", 12, true, Button::Left, "[LedUpdate]"},
                    PressCase{"key placeholder", 14, false, Button::Left, "[Led+13]"},
                    PressCase{"no placeholder", 17, false, Button::Left, "[Led+Al]"},
                    PressCase{"line ending in a blank", 29, true, Button::Left, "[JoyDirX+]"},
                    PressCase{"last command", 32, false, Button::Left, "[JoyDirY-]"},
                    PressCase{"right button", 20, false, Button::Right, "[Buzzer+]"},
                    PressCase{"middle button", 21, false, Button::Middle, "[Buzzer-]"},
                    PressCase{"below the last line", kBelowLastLine, false, Button::Left, ""}));

TEST_F(ConsoleWindow, TheLastCommandFitsAboveTheEmptyLine) {
    // The press below the text must land on the empty line after the last command, not on it.
    const Point last = OnLine(32);
    // The line's centre plus 6 must stay inside the view. With a height of 400 the centre is at
    // 393 or less, and the press under the text, at 398, lands at least 5 pixels below it.
    EXPECT_LT(last.y + 6, ui.ClientRect(*form->RichEdit1).height);
}

TEST_F(ConsoleWindow, ChosenKeyReplacesThePlaceholder) {
    ui.Click(*form->SpeedButton16);
    EXPECT_EQ(TastoSelezionato, 45);
    EXPECT_TRUE(form->SpeedButton16->Down());
    EXPECT_FALSE(form->SpeedButton1->Down());
    // Choosing a key sends nothing.
    PressList(OnLine(16));
    // The command has to be the first thing received, so bytes sent by choosing the key would show
    // up here without a marker.
    EXPECT_EQ(SentAtLeast("[Led/45]"), "[Led/45]");
}

// Three clicks in turn: a right click that must change nothing, a left click on the button already
// down, which must not release it, and a left click on another button, which moves the choice from
// 13 to 87. TastoSelezionato lives outside the form, so the first check also needs a new window to
// start at 13 whatever an earlier test chose.
TEST_F(ConsoleWindow, KeyButtonsReactToTheLeftButtonOnlyAndStayDown) {
    ui.Click(*form->SpeedButton30, Button::Right);
    EXPECT_EQ(TastoSelezionato, 13);
    EXPECT_TRUE(form->SpeedButton1->Down());
    ui.Click(*form->SpeedButton1);
    EXPECT_EQ(TastoSelezionato, 13);
    EXPECT_TRUE(form->SpeedButton1->Down());
    ui.Click(*form->SpeedButton45);
    EXPECT_EQ(TastoSelezionato, 87);
    int down = 0;
    // Counts the buttons drawn as down, not those whose property says so. The cast gives null for
    // a component of another type, and the && then skips the question to `ui`; exactly one may be
    // down.
    for (int i = 0; i < form->Panel1->ComponentCount(); ++i) {
        const auto* b = dynamic_cast<TSpeedButton*>(form->Panel1->Components(i));
        down += b && ui.ShownDown(*b) ? 1 : 0;
    }
    EXPECT_EQ(down, 1);
    PressList(OnLine(15));
    EXPECT_EQ(SentAtLeast("[Led-87]"), "[Led-87]");
}

// Text typed into the command box, the key that ends it and what should go out. `last` is read
// only when `bracket` is false, so the NamedKey::Enter in the "closing bracket" row has no effect.
struct TypedCase {
    const char* what;
    const char* typed;
    bool bracket; // "]" to end, else `last`
    NamedKey last;
    const char* sends;
};
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.what;
}

class DirectCommand : public ConsoleWindow, public testing::WithParamInterface<TypedCase> {};

// Types the text and its end key, then checks three results: the bytes sent, an emptied box, and
// the focus still in it, so that the next command can be typed at once.
TEST_P(DirectCommand, SendsOnEnterOrClosingBracketAndEmptiesTheBox) {
    const TypedCase& c = GetParam();
    ui.Type(*form->Edit1, c.typed);
    if (c.bracket)
        ui.Type(*form->Edit1, "]");
    else
        ui.Key(*form->Edit1, c.last);
    EXPECT_EQ(SentAtLeast(c.sends), c.sends) << c.what;
    EXPECT_EQ(form->Edit1->Text(), "") << c.what;
    EXPECT_TRUE(form->Edit1->Focused());
}

// The text goes out as typed between one pair of brackets: " Led+13 " keeps both blanks and "#" is
// not replaced by the chosen key, unlike in the command list. "[Buzzer+" closed by "]" gets no
// second opening bracket, and an empty box still sends "[]".
INSTANTIATE_TEST_SUITE_P(
    Typed, DirectCommand,
    testing::Values(TypedCase{"enter", "Led+13", false, NamedKey::Enter, "[Led+13]"},
                    TypedCase{"keypad enter", "Led-13", false, NamedKey::KeypadEnter, "[Led-13]"},
                    TypedCase{"closing bracket", "[Buzzer+", true, NamedKey::Enter, "[Buzzer+]"},
                    TypedCase{"empty box", "", false, NamedKey::Enter, "[]"},
                    TypedCase{"placeholder kept", "Led+#", false, NamedKey::Enter, "[Led+#]"},
                    TypedCase{"blanks kept", " Led+13 ", false, NamedKey::Enter, "[ Led+13 ]"}));

// The press on the marker line sends its own command and must not take the unfinished text along.
TEST_F(ConsoleWindow, TypedTextWaitsForTheEndKey) {
    ui.Type(*form->Edit1, "Buzzer/");
    EXPECT_EQ(form->Edit1->Text(), "Buzzer/");
    PressList(OnLine(kMarkerLine));
    EXPECT_EQ(SentAtLeast(kMarker), kMarker);
}

// The captions are read straight after each click, with no wait in between, so a query has to be
// complete, reply included, when its click returns. The values come from the fixture's Answers.
TEST_F(ConsoleWindow, LabelClicksShowFirmwareAndSerialNumber) {
    ui.Click(*form->Label2);
    EXPECT_EQ(form->Label2->Caption(), "Firmware: ver 1.05");
    ui.Click(*form->Label3);
    EXPECT_EQ(form->Label3->Caption(), "Serial no.: A0042");
    EXPECT_EQ(keyboard->Received(), "[Firmware?][SerialNo?]");
    // The label keeps its left edge as its text grows.
    EXPECT_EQ(form->Label2->Left(), 161);
    EXPECT_EQ(form->Label3->Left(), 262);
}

// A keyboard whose values hold bytes no text has.
class ConsoleLabels : public ConsoleWindow {
public:
    // SetUp calls this on the finished object, so the override is the one used. The length 14 is
    // needed because a plain C string would end at the NUL. The literals are split so that the
    // digits after "\0" and "\x1B" are not read as part of the escape.
    KeyboardPeer::Answers Answers() const override {
        return {{"[Firmware?]", std::string("[Firmware=1\0"
                                            "5]",
                                            14)},
                {"[SerialNo?]", "[SerialNo=A\x1B"
                                "42\r\n]"}};
    }
};

TEST_F(ConsoleLabels, ControlBytesInTheValuesKeepTheLabelsOnOneReadableLine) {
    ui.Click(*form->Label2);
    // The caption keeps the raw byte: 15 characters, the NUL and the "5" make 17. Only the shown
    // text, checked next, replaces it with a name in angle brackets.
    EXPECT_EQ(form->Label2->Caption(), std::string("Firmware: ver 1\0"
                                                   "5",
                                                   17));
    EXPECT_EQ(ui.ShownCaption(*form->Label2), u"Firmware: ver 1\u27E8NUL\u27E95");
    ui.Click(*form->Label3);
    EXPECT_EQ(form->Label3->Caption(), "Serial no.: A\x1B"
                                       "42\r\n");
    const std::u16string shown = ui.ShownCaption(*form->Label3);
    EXPECT_EQ(shown, u"Serial no.: A\u27E8ESC\u27E942\u27E8CR\u27E9\u27E8LF\u27E9");
    // The replacement helps only if the label's font can draw the brackets around the names.
    EXPECT_TRUE(ui.FontHasGlyphs(*form->Label3, shown));
}

// Provokes a real write failure: 3000 characters and two brackets make 3002 bytes, more than the
// 2048 free. The handler's exception must end as one box with the application's title, after which
// typing and pressing still work.
TEST_F(ConsoleWindow, ErrorFromAHandlerIsShownAndTheConsoleGoesOn) {
    form->Edit1->SetText(std::string(3000, 'A'));
    ui.Key(*form->Edit1, NamedKey::Enter);
    // Stops the test when no box came, since front() on an empty list is undefined.
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    const ShownBox& box = boxes->Boxes().front();
    // The message ends in a blank, which sorts before ".": no full stop is added.
    EXPECT_EQ(box.text, "Write data error [requested: 3002, free: 2048] - ComPort ");
    EXPECT_EQ(box.title, "KXR Virtual Com Test");
    EXPECT_EQ(box.icon, ShownBox::Icon::Stop);
    // Nothing of the long command went out, and the window still works.
    form->Edit1->SetText("");
    // The first bytes received must be this command, which shows that no part of the refused one
    // was written.
    ui.Type(*form->Edit1, "Led+13");
    ui.Key(*form->Edit1, NamedKey::Enter);
    EXPECT_EQ(SentAtLeast("[Led+13]"), "[Led+13]");
    PressList(OnLine(3));
    EXPECT_EQ(SentAtLeast("[Led+13][Status?]"), "[Led+13][Status?]");
}

TEST_F(ConsoleWindow, TheLogShowsAll32LinesItKeeps) {
    for (int i = 0; i < 40; ++i)
        form->Log("[Entry " + std::to_string(i) + "]", clBlue);
    // Forty entries are more than the log keeps, so the oldest must be gone. The 33 leaves room
    // for the empty line after the last entry's line break.
    ASSERT_LE(form->rtf->Lines().Count(), 33);
    EXPECT_GE(form->rtf->Lines().Count(), 32);
    // Every row kept is inside the view: nothing has scrolled off the top.
    EXPECT_LE(ui.TextHeight(*form->rtf), ui.ClientRect(*form->rtf).height);
    EXPECT_EQ(ui.ScrollOffset(*form->rtf), 0);
}

TEST_F(ConsoleWindow, SentCommandsAreLoggedInRed) {
    ui.Type(*form->Edit1, "Led+13");
    ui.Key(*form->Edit1, NamedKey::Enter);
    // Called for its wait, not its result: the log is read once the command has arrived.
    SentAtLeast("[Led+13]");
    EXPECT_EQ(ui.ShownText(*form->rtf).substr(0, 8), u"[Led+13]");
    const std::vector<TColor> colours = ui.ShownColours(*form->rtf);
    // One colour per character is expected, and the loop below indexes the first 8, so a shorter
    // list has to stop the test here.
    ASSERT_GE(colours.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(colours[i], Rgb(255, 0, 0)) << "character " << i;
}

// Presses as a user makes them, one after another: none is taken by a menu.
struct SequenceCase {
    // The steps are functions that take the fixture, because the table is built outside any test
    // and has no window yet. They reach its members from outside the class, which is why
    // ConsoleWindow keeps them public.
    const char* what;
    std::function<void(ConsoleWindow&)> presses;
    const char* sends;
};
void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.what;
}

class PressSequence : public ConsoleWindow, public testing::WithParamInterface<SequenceCase> {};

TEST_P(PressSequence, EveryPressSendsOnceAndNoMenuGetsInTheWay) {
    GetParam().presses(*this);
    EXPECT_EQ(SentAtLeast(GetParam().sends), GetParam().sends);
    // Nothing more follows: the next command arrives right behind.
    PressList(OnLine(kMarkerLine));
    const std::string all = std::string(GetParam().sends) + kMarker;
    EXPECT_EQ(SentAtLeast(all), all);
}

// A double click counts as two presses, so it sends its command twice, also when a right press
// came just before it.
INSTANTIATE_TEST_SUITE_P(CommandList, PressSequence,
                         testing::Values(SequenceCase{"right press, then a left press",
                                                      [](ConsoleWindow& w) {
                                                          w.PressList(w.OnLine(30), Button::Right);
                                                          w.PressList(w.OnLine(21));
                                                      },
                                                      "[JoyDirX-][Buzzer-]"},
                                         SequenceCase{"right press, then a double click",
                                                      [](ConsoleWindow& w) {
                                                          w.PressList(w.OnLine(30), Button::Right);
                                                          w.ui.DoubleClick(*w.form->RichEdit1,
                                                                           w.OnLine(20));
                                                      },
                                                      "[JoyDirX-][Buzzer+][Buzzer+]"},
                                         SequenceCase{"a double click sends twice",
                                                      [](ConsoleWindow& w) {
                                                          w.ui.DoubleClick(*w.form->RichEdit1,
                                                                           w.OnLine(3));
                                                      },
                                                      "[Status?][Status?]"}));

// Unlike the command list, a label treats a double click as one request. A second query would put
// another "[Firmware?]" before the marker.
TEST_F(ConsoleWindow, ADoubleClickOnALabelAsksOnce) {
    ui.DoubleClick(*form->Label2, {3, 3});
    EXPECT_EQ(form->Label2->Caption(), "Firmware: ver 1.05");
    PressList(OnLine(kMarkerLine));
    EXPECT_EQ(SentAtLeast(std::string("[Firmware?]") + kMarker),
              std::string("[Firmware?]") + kMarker);
}

TEST_F(ConsoleWindow, ALabelClickDuringAnotherQueryRunsInsideItsWait) {
    // Due while the firmware query sleeps; it runs when that query handles messages, as a
    // whole query of its own, and leaves its reply where the outer query then looks.
    ui.After(50, [this] { ui.Click(*form->Label3); });
    ui.Click(*form->Label2);
    EXPECT_EQ(form->Label3->Caption(), "Serial no.: A0042");
    // The outer query finds the serial number's reply in place of its own, so its label shows no
    // version although its request was sent first.
    EXPECT_EQ(form->Label2->Caption(), "click here");
    EXPECT_EQ(keyboard->Received(), "[Firmware?][SerialNo?]");
}

// Has no field for what is sent, because each row expects the same: the typed text stays and goes
// out once, on the plain Enter that follows.
struct KeyCase {
    const char* what;
    std::function<void(ConsoleWindow&)> keys;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.what;
}

class KeysThatTypeNothingHere : public ConsoleWindow,
                                public testing::WithParamInterface<KeyCase> {};

// The unchanged text shows that the keys neither sent the command nor added a character. Enter
// then sends it, and the 15 bytes up to the marker must hold it once.
TEST_P(KeysThatTypeNothingHere, LeaveTheCommandUnsent) {
    ui.Type(*form->Edit1, "Led+13");
    GetParam().keys(*this);
    EXPECT_EQ(form->Edit1->Text(), "Led+13");
    ui.Key(*form->Edit1, NamedKey::Enter);
    PressList(OnLine(kMarkerLine));
    // Had the keys sent, more would stand before the marker.
    EXPECT_EQ(SentAtLeast(std::string("[Led+13]") + kMarker), std::string("[Led+13]") + kMarker);
}

// These are the end keys of DirectCommand with a modifier held, which must take away their effect.
INSTANTIATE_TEST_SUITE_P(
    Edit1, KeysThatTypeNothingHere,
    testing::Values(KeyCase{"Alt+Enter",
                            [](ConsoleWindow& w) {
                                w.ui.Key(*w.form->Edit1, NamedKey::Enter, Alt);
                            }},
                    KeyCase{"Alt+]", [](ConsoleWindow& w) { w.ui.Type(*w.form->Edit1, "]", Alt); }},
                    KeyCase{"Ctrl+Enter, a line feed", [](ConsoleWindow& w) {
                                w.ui.Key(*w.form->Edit1, NamedKey::Enter, Ctrl);
                            }}));

TEST_F(ConsoleWindow, ControlsShowAsTheLayoutSetsThem) {
    // The list's type is spelled out because the controls have different pointer types, from which
    // no common one would be deduced.
    for (TControl* c :
         std::initializer_list<TControl*>{form->Label2, form->Label3, form->RichEdit1})
        EXPECT_EQ(ui.ShownCursor(*c), TCursor::crHandPoint) << c->Name();
    EXPECT_EQ(ui.ShownCursor(*form->Label1), TCursor::crDefault);
    EXPECT_EQ(ui.BackgroundColour(*form), ui.SystemColour(clBtnFace));
    EXPECT_EQ(ui.TextColour(*form->SpeedButton1), ui.SystemColour(clWindowText));
    EXPECT_EQ(ui.TextColour(*form->SpeedButton2), ui.SystemColour(clBtnText));

    // The log: read-only, long entries wrap, no scroll bars however much it holds.
    form->Log("[Ready]", clBlue);
    // The log must ignore the key: the text read next is still the one entry and its line break.
    ui.Type(*form->rtf, "x");
    EXPECT_EQ(ui.ShownText(*form->rtf), u"[Ready]\n");
    form->Log(std::string(200, 'w'), clBlue);
    // "[Ready]" takes one line and the empty line at the end another, so a count of 4 means the
    // 200 characters fill at least two.
    EXPECT_GE(form->rtf->Lines().Count(), 4) << "a long entry wraps";
    for (int i = 0; i < 40; ++i)
        form->Log("[Entry " + std::to_string(i) + "]", clBlue);
    EXPECT_FALSE(ui.ShowsScrollBars(*form->rtf));
    EXPECT_FALSE(ui.ShowsScrollBars(*form->RichEdit1));
}

TEST_F(ConsoleWindow, TheLogOffersCopyingTheCommandListOffersNothing) {
    // A right press on the log opens its copy menu, which the next press closes; a right press
    // on the list opens nothing (the sequence tests show the list keeps every press).
    form->Log("[Ready]", clBlue);
    ui.Click(*form->rtf, {5, 5}, Button::Right);
    EXPECT_TRUE(ui.MenuIsOpen());
    // The log's menu has to be closed before the list is pressed, or the last check would find it
    // still open and blame the list.
    ui.Click(*form->Label1);
    EXPECT_FALSE(ui.MenuIsOpen());
    PressList(OnLine(3), Button::Right);
    EXPECT_FALSE(ui.MenuIsOpen());
}

} // namespace
