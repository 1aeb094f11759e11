// Some desktops' styles put pictures on dialog buttons; the console's boxes have plain ones.
#include "UiDriver.h"

#include <kxr/Dialogs.h>
#include <kxr/ErrorBox.h>
#include <kxr/Exceptions.h>

#include <QApplication>
#include <QProxyStyle>
#include <gtest/gtest.h>

using namespace kxr;

namespace {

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

TEST(ButtonPictures, OkButtonsArePlainWhereTheStyleGivesButtonsPictures) {
    const QString before = QApplication::style()->name();
    QApplication::setStyle(new PicturedButtonsStyle);
    const auto boxes = UiDriver::Get().WatchBoxes();
    Guarded([] { throw EConvertError("'' is not a valid integer value"); });
    ShowMessage("KXR Virtual Com not found!");
    QApplication::setStyle(before);
    ASSERT_EQ(boxes->Boxes().size(), 2u);
    EXPECT_FALSE(boxes->Boxes()[0].picturesOnButtons) << "error box";
    EXPECT_FALSE(boxes->Boxes()[1].picturesOnButtons) << "message box";
}

} // namespace
