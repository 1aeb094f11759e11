#include "MessageBox.h"
#include "NativeControl_qt.h"

#include <kxr/Application.h>
#include <kxr/ControlMarkers.h>
#include <kxr/Dialogs.h>
#include <kxr/ErrorBox.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

namespace kxr {

void detail::ShowMessageBox(const std::string& text) {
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

bool PromptForSaveFileName(std::string& fileName, const std::string& filter,
                           const std::string& defaultExt, const std::string& title) {
    // "Text files (*.txt)|*.txt|All files|*" as Qt's list "Text files (*.txt)", "All files (*)":
    // Qt reads the patterns from between the description's parentheses.
    QStringList filters;
    const QStringList parts = qt::FromAnsi(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (parts[i].endsWith(QLatin1Char(')')) ? parts[i]
                                                        : parts[i] + " (" + patterns + ")");
    }
    // The static QFileDialog calls and exec() both show the desktop's own dialog where the
    // desktop has one, and Qt's otherwise.
    QFileDialog dialog(QApplication::activeWindow(), qt::FromAnsi(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(qt::FromAnsi(defaultExt));
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(fileName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    return true;
}

void ShowErrorBox(const std::string& message) {
    // A program without windows (a command-line tool that watches for its keyboard) has no box
    // to show: the message goes to its standard error, on one line.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QString shown = qt::Shown(ErrorBoxText(message), LineBreaks::Mark);
        std::fprintf(stderr, "%s\n", shown.toUtf8().constData());
        return;
    }
    QMessageBox box(QMessageBox::Critical, qt::FromAnsi(Application->Title()),
                    qt::Shown(ErrorBoxText(message), LineBreaks::Keep), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setIcon(QIcon()); // the stop sign is the box's only picture
    box.exec();
}

} // namespace kxr
