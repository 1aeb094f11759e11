#include "NativeControl_qt.h"

#include <kxr/Application.h>
#include <kxr/ControlMarkers.h>
#include <kxr/Dialogs.h>
#include <kxr/ErrorBox.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

namespace kxr {

void ShowMessage(const std::string& text) {
    if (Application->Terminated())
        return; // the quit request closes the box as soon as it would open
    // Control bytes (a device's reply can end up in a message) as their markers.
    QString shown = qt::Shown(text, LineBreaks::Keep);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    QMessageBox box(QMessageBox::NoIcon, qt::FromAnsi(Application->Title()), shown,
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // A plain box: title and close button only, and an OK button without a picture.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.setWindowModality(Qt::ApplicationModal);
    // The box settles its size only as it is shown; centre it on the screen (panels included)
    // after that.
    box.show();
    if (const std::optional<QPoint> centred = qt::ScreenCentred(box, box.frameGeometry().size()))
        box.move(*centred);
    box.exec();
}

void ShowErrorBox(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, qt::FromAnsi(Application->Title()),
                    qt::Shown(ErrorBoxText(message), LineBreaks::Keep), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setIcon(QIcon()); // the stop sign is the box's only picture
    box.exec();
}

} // namespace kxr
