/*
 * Checks the text an error box gets and what Guarded does with an exception that leaves a handler.
 * The table calls ErrorBoxText directly, while the Guarded tests open real message boxes. Such a
 * box holds up the test until it is closed, so a BoxWatcher has to be armed first; its timer fires
 * while the box is open, records what it shows and presses OK. The test then goes on and compares
 * the watcher's fields.
 */
#include "Application.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "HandlerGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct TextCase {
    std::string message;
    std::string shown;
};
// GoogleTest finds this by the argument's type, so it has to stay in the namespace of TextCase.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.message) << " shown as " << testing::PrintToString(c.shown);
}

class ErrorBoxTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxTextTest, FullStopOnlyAfterCharactersSortingAboveIt) {
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

// The full stop is 0x2E: "a/" ends in 0x2F and gets one, "a-" ends in 0x2D and does not. The byte
// 0xE9 gets one too, which a comparison of signed characters would miss, as it is negative there.
// An empty message stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBoxTextTest,
    testing::Values(
        TextCase{"", ""}, TextCase{"Failed", "Failed."}, TextCase{"Done.", "Done."},
        TextCase{"'x' is not a valid integer value", "'x' is not a valid integer value."},
        TextCase{"Invalid data type for 'PortSubClass'", "Invalid data type for 'PortSubClass'"},
        TextCase{"Write data error [requested: 9, free: 0] - ComPort ",
                 "Write data error [requested: 9, free: 0] - ComPort "},
        TextCase{"a-", "a-"}, TextCase{"a,", "a,"}, TextCase{"a/", "a/."}, TextCase{"7", "7."},
        TextCase{"a)", "a)"}, TextCase{"a]", "a]."}, TextCase{"a\"", "a\""},
        TextCase{"\xE9", "\xE9."}, TextCase{"a\n", "a\n"}));

// Closes the first error box that shows up and records what it showed.
struct BoxWatcher {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Starts as true so that the check for a plain button cannot pass unless a box was really
    // looked at.
    bool okHasPicture = true;
    bool seen = false;

    // Looks after 50 ms and arms itself again until a message box is visible. Once it has closed
    // one it returns without arming, so each call of Arm deals with a single box.
    void Arm() {
        QTimer::singleShot(50, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    seen = true;
                    title = box->windowTitle();
                    text = box->text();
                    icon = box->icon();
                    okHasPicture = !box->button(QMessageBox::Ok)->icon().isNull();
                    // Comes after the fields are read, because the click ends the box and lets the
                    // blocked call return.
                    box->button(QMessageBox::Ok)->click();
                    return;
                }
            }
            Arm();
        });
    }
};

TEST(GuardedTest, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    Application->SetTitle("KXR Virtual Com Test");
    struct Case {
        std::function<void()> handler;
        QString text;
    };
    // The first message ends in a space, which sorts below the full stop, and so stays as it is;
    // the other two end in "e" and ">" and get one. The last also shows that a plain standard
    // exception is caught and that its tags stay in the text.
    for (const Case& c : {
             Case{[] {
                      throw EAfComPortError("Write data error [requested: 3002, free: 2048] - "
                                            "ComPort ");
                  },
                  "Write data error [requested: 3002, free: 2048] - ComPort "},
             Case{[] { throw EConvertError("'A0' is not a valid integer value"); },
                  "'A0' is not a valid integer value."},
             Case{[] { throw std::runtime_error("<b>plain</b>"); }, "<b>plain</b>."},
         }) {
        BoxWatcher watcher;
        watcher.Arm();
        Guarded(c.handler); // returns: the program goes on
        ASSERT_TRUE(watcher.seen);
        EXPECT_EQ(watcher.title, "KXR Virtual Com Test");
        EXPECT_EQ(watcher.text, c.text);
        EXPECT_EQ(watcher.icon, QMessageBox::Critical);
    }
}

// A style that puts pictures on dialog buttons, as some desktops do.
class PicturedButtonsStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

TEST(GuardedTest, OkButtonsArePlainWhereTheStyleGivesButtonsPictures) {
    // Only the name is kept, since setting a new application style deletes the old style object;
    // the name is enough to create it again.
    const QString before = QApplication::style()->name();
    QApplication::setStyle(new PicturedButtonsStyle);
    BoxWatcher errorBox;
    errorBox.Arm();
    Guarded([] { throw EConvertError("'' is not a valid integer value"); });
    BoxWatcher messageBox;
    messageBox.Arm();
    ShowMessage("KXR Virtual Com not found!");
    // Put back before the assertions, because a failing ASSERT leaves the test at once and later
    // tests would run with the pictured style.
    QApplication::setStyle(before);
    ASSERT_TRUE(errorBox.seen);
    EXPECT_FALSE(errorBox.okHasPicture);
    ASSERT_TRUE(messageBox.seen);
    EXPECT_FALSE(messageBox.okHasPicture);
}

TEST(GuardedTest, QuietHandlerShowsNothing) {
    int runs = 0;
    Guarded([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible());
}

} // namespace
