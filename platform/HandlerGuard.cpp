#include "HandlerGuard.h"

#include "Application.h"
#include "CodePage.h"
#include "Exceptions.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <exception>

std::string ErrorBoxText(const std::string& message) {
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + ".";
}

void ShowErrorBox(const std::string& message) {
    const std::u16string text = AnsiToUnicode(ErrorBoxText(message));
    QMessageBox box(QMessageBox::Critical,
                    QString::fromStdU16String(AnsiToUnicode(Application->Title())),
                    QString::fromStdU16String(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setIcon(QIcon()); // the stop sign is the box's only picture
    box.exec();
}

void Guarded(const std::function<void()>& handler) {
    // The box is shown outside the catch blocks, once the exception object is gone: the
    // box runs a modal loop, and other handlers may run (and throw) inside it.
    std::string message;
    try {
        handler();
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown exception";
    }
    ShowErrorBox(message);
}
