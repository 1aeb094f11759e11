#include "MessagePasses.h"

#include <kxr/Application.h>
#include <kxr/CodePage.h>
#include <kxr/Form.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QWidget>
#include <vector>

namespace kxr {

namespace {

// Qt keeps the argument count and vector by reference for the life of the application, and
// the application lives as long as the process: destroyed among the static objects at exit,
// it would find parts of Qt already gone.
template <typename App> void CreateQtApplication(int argc, char** argv) {
    if (QCoreApplication::instance())
        return;
    static int count = argc;
    static std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    new App(count, arguments.data());
}

} // namespace

void TApplication::Initialize(int argc, char** argv) {
    CreateQtApplication<QApplication>(argc, argv);
}

void TApplication::InitializeWithoutWindows(int argc, char** argv) {
    CreateQtApplication<QCoreApplication>(argc, argv);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    // The desktop names a program's window by its icon name, the task bar's text.
    const QString shown = QString::fromStdU16String(AnsiToUnicode(title));
    for (QWidget* window : QApplication::topLevelWidgets())
        window->setWindowIconText(shown);
}

void TApplication::ProcessMessages() {
    // A pass is one round of the dispatcher: the events posted before it began, and the ports
    // and timers that were ready.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    detail::HandlePasses([dispatcher] { return dispatcher->processEvents(QEventLoop::AllEvents); });
}

void TApplication::HandleMessage() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ProcessMessages();
}

void TApplication::Terminate() {
    if (!QCoreApplication::instance()) {
        terminated_ = true; // no loop to tell: nothing will run any more anyway
        return;
    }
    // Posted, like a quit message: whoever handles messages next notices it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            terminated_ = true;
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

int TApplication::Run() {
    if (mainForm_ && !terminated_)
        mainForm_->Show();
    const int result = terminated_ ? 0 : QCoreApplication::exec();
    DestroyForms();
    return result;
}

} // namespace kxr
