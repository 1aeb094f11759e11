#include "AfComPort.h"
#include "Application.h"
#include "Edit.h"
#include "Label.h"
#include "MappedPorts.h"
#include "ModalWatcher.h"
#include "Panel.h"
#include "RichEdit.h"
#include "SpeedButton.h"
#include "Timer.h"
#include "Unit1.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window as the layout builds it. No port list: a search started by showing the window
// finds nothing, and its message is dismissed.
class WindowLayout : public testing::Test {
protected:
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        TastoSelezionato = 0;
        form = std::make_unique<TForm1>();
    }

    MappedPorts ports;
    ModalWatcher boxes;
    std::unique_ptr<TForm1> form;
};

const char* const kCommandLines[] = {
    " ---------------------------------------",
    " KEYBOARD DATA",
    " ---------------------------------------",
    "[Status?]        Is KXR ready?",
    "[Model?]         Keyboard submodel",
    "[Firmware?]      Firmware version",
    "[Date?]          Firmware date",
    " ---------------------------------------",
    " LEDs & BUZZER",
    " ---------------------------------------",
    "[LedImmediate]   Change immediately Leds",
    "[LedDelayed]     Update Leds on [LedUpdate]",
    "[LedUpdate]      Update leds when not immediate",
    " ---------------------------------------",
    "[Led+#]          Led # on",
    "[Led-#]          Led # off",
    "[Led/#]          Led # blink",
    "[Led+Al]         All Leds on",
    "[Led-Al]         All Leds off",
    " ---------------------------------------",
    "[Buzzer+]        Buzzer on",
    "[Buzzer-]        Buzzer off",
    "[Buzzer/]        Alternate Buzzer",
    " ---------------------------------------",
    " CONFIGURATION",
    " ---------------------------------------",
    "[Orientation+]   Joystick on the Right",
    "[Orientation-]   Joystick on the Left",
    " ---------------------------------------",
    "[JoyDirX+]       Normal Pan ",
    "[JoyDirX-]       Inverted Pan",
    "[JoyDirY+]       Normal Tilt",
    "[JoyDirY-]       Inverted Tilt",
};

TEST_F(WindowLayout, CommandListHoldsThe33LinesEachOnOneDisplayedLine) {
    form->RichEdit1->show(); // laid out at its real width
    ASSERT_EQ(form->RichEdit1->Lines().Count(), 33);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(form->RichEdit1->Lines()[i], kCommandLines[i]) << "line " << i;
    EXPECT_EQ(TForm1::CommandLines().size(), 33u);
    EXPECT_TRUE(form->RichEdit1->isReadOnly());
}

TEST_F(WindowLayout, ControlsSitAtTheirPlacesAndOnlyTheStatusIsVisible) {
    const struct {
        QWidget* control;
        QRect place; // width and height -1: the label fits its text
        bool visible;
    } cases[] = {
        {form->Label1, {8, 16, -1, -1}, true},       {form->Label2, {161, 16, -1, -1}, false},
        {form->Label3, {262, 16, -1, -1}, false},    {form->Label4, {368, 136, -1, -1}, false},
        {form->Label5, {8, 40, -1, -1}, false},      {form->Label6, {608, 40, -1, -1}, false},
        {form->Label7, {368, 40, -1, -1}, false},    {form->Edit1, {368, 64, 233, 19}, false},
        {form->rtf, {608, 64, 265, 377}, false},     {form->RichEdit1, {8, 64, 353, 377}, false},
        {form->Panel1, {367, 160, 234, 209}, false},
    };
    for (const auto& c : cases) {
        const QString name = c.control->objectName();
        EXPECT_EQ(c.control->pos(), c.place.topLeft()) << name.toStdString();
        if (c.place.width() >= 0) {
            EXPECT_EQ(c.control->size(), c.place.size()) << name.toStdString();
        }
        EXPECT_EQ(!c.control->isHidden(), c.visible) << name.toStdString();
    }
    const struct {
        TLabel* label;
        const char* caption;
    } captions[] = {
        {form->Label1, "Searching KXR..."},
        {form->Label2, "click here"},
        {form->Label3, "click here"},
        {form->Label4, "Select key for [Led+], [Led/] and [Led-]:"},
        {form->Label5, "Click on commands to transmit"},
        {form->Label6, "Log"},
        {form->Label7, "Direct command:"},
    };
    for (const auto& c : captions) {
        EXPECT_EQ(c.label->Caption(), c.caption);
        EXPECT_GE(c.label->width(), c.label->fontMetrics().horizontalAdvance(c.label->text()));
    }
    EXPECT_EQ(form->Edit1->Text(), "");
    EXPECT_EQ(form->rtf->toPlainText(), "");
    // The columns do not overlap: each caption ends before the next column starts.
    EXPECT_LT(form->Label5->geometry().right(), 368);
    EXPECT_LT(form->Label4->geometry().right(), 608);
    EXPECT_LT(form->Label7->geometry().right(), 608);
}

TEST_F(WindowLayout, FontsFallBackToTheSameKindAtElevenPixels) {
    for (QWidget* w : std::initializer_list<QWidget*>{form->Edit1, form->rtf, form->RichEdit1}) {
        EXPECT_EQ(w->font().pixelSize(), 11) << w->objectName().toStdString();
        EXPECT_TRUE(QFontInfo(w->font()).fixedPitch()) << w->objectName().toStdString();
    }
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->Label1->font().pixelSize(), 11);
    EXPECT_FALSE(QFontInfo(form->font()).fixedPitch());
    EXPECT_EQ(form->Edit1->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(form->RichEdit1->palette().color(QPalette::Text), QColor(255, 0, 0));
}

TEST_F(WindowLayout, KeyGridHas38ButtonsAtTheirPlaces) {
    const struct {
        TSpeedButton* button;
        const char* name;
        int key;
    } keys[] = {
        {form->SpeedButton1, "SpeedButton1", 13},   {form->SpeedButton2, "SpeedButton2", 14},
        {form->SpeedButton3, "SpeedButton3", 15},   {form->SpeedButton4, "SpeedButton4", 16},
        {form->SpeedButton5, "SpeedButton5", 17},   {form->SpeedButton6, "SpeedButton6", 31},
        {form->SpeedButton7, "SpeedButton7", 32},   {form->SpeedButton8, "SpeedButton8", 34},
        {form->SpeedButton9, "SpeedButton9", 35},   {form->SpeedButton10, "SpeedButton10", 36},
        {form->SpeedButton11, "SpeedButton11", 38}, {form->SpeedButton12, "SpeedButton12", 39},
        {form->SpeedButton13, "SpeedButton13", 41}, {form->SpeedButton14, "SpeedButton14", 42},
        {form->SpeedButton15, "SpeedButton15", 44}, {form->SpeedButton16, "SpeedButton16", 45},
        {form->SpeedButton17, "SpeedButton17", 46}, {form->SpeedButton18, "SpeedButton18", 48},
        {form->SpeedButton19, "SpeedButton19", 49}, {form->SpeedButton27, "SpeedButton27", 51},
        {form->SpeedButton28, "SpeedButton28", 52}, {form->SpeedButton29, "SpeedButton29", 54},
        {form->SpeedButton30, "SpeedButton30", 55}, {form->SpeedButton31, "SpeedButton31", 56},
        {form->SpeedButton32, "SpeedButton32", 58}, {form->SpeedButton33, "SpeedButton33", 59},
        {form->SpeedButton34, "SpeedButton34", 61}, {form->SpeedButton35, "SpeedButton35", 62},
        {form->SpeedButton36, "SpeedButton36", 64}, {form->SpeedButton37, "SpeedButton37", 65},
        {form->SpeedButton38, "SpeedButton38", 66}, {form->SpeedButton39, "SpeedButton39", 68},
        {form->SpeedButton40, "SpeedButton40", 69}, {form->SpeedButton41, "SpeedButton41", 83},
        {form->SpeedButton42, "SpeedButton42", 84}, {form->SpeedButton43, "SpeedButton43", 85},
        {form->SpeedButton44, "SpeedButton44", 86}, {form->SpeedButton45, "SpeedButton45", 87},
    };
    EXPECT_EQ(form->Panel1->findChildren<TSpeedButton*>().size(), 38);
    const QPoint client = form->Panel1->contentsRect().topLeft();
    for (const auto& k : keys) {
        ASSERT_NE(k.button, nullptr) << k.name;
        EXPECT_EQ(k.button->objectName(), k.name);
        EXPECT_EQ(k.button->parentWidget(), form->Panel1) << k.name;
        const QPoint at(8 + 24 * (k.key % 10 - 1), 8 + 24 * (k.key / 10 - 1));
        EXPECT_EQ(k.button->geometry(), QRect(client + at, QSize(23, 22))) << k.name;
        EXPECT_EQ(k.button->Caption(), std::to_string(k.key)) << k.name;
        EXPECT_EQ(k.button->Tag(), k.key) << k.name;
        EXPECT_EQ(k.button->GroupIndex(), 1) << k.name;
        EXPECT_FALSE(k.button->AllowAllUp()) << k.name;
        EXPECT_EQ(k.button->Down(), k.key == 13) << k.name;
    }
}

TEST_F(WindowLayout, CreationSelectsKey13AndLeavesTheTimerOff) {
    EXPECT_EQ(TastoSelezionato, 13);
    EXPECT_TRUE(form->SpeedButton1->Down());
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 100);
    EXPECT_FALSE(form->ComPort->Active());
    EXPECT_EQ(form->ComPort->ComNumber(), 0);
}

TEST_F(WindowLayout, OnlyTheCommandBoxIsATabStop) {
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            EXPECT_EQ(w, form->Edit1) << w->objectName().toStdString();
        }
    }
}

TEST_F(WindowLayout, WindowIsCaptionedSizedAndCentred) {
    EXPECT_EQ(form->Caption(), "KXR Virtual Com Test 0.80");
    EXPECT_TRUE(form->KeyPreview());
    form->show();
    EXPECT_TRUE(form->Timer1->Enabled()); // showing starts the 100 ms wait
    EXPECT_EQ(form->frameGeometry().size(), QSize(889, 476));
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 4);
    // Enlarging leaves every control where it was.
    const QRect list = form->RichEdit1->geometry();
    form->resize(1200, 700);
    EXPECT_EQ(form->RichEdit1->geometry(), list);
    // Let the search run out against the empty port list.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.Boxes().empty(); }, 5000));
    EXPECT_EQ(form->Label1->Caption(), "");
}

} // namespace
