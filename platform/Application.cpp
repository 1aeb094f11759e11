#include "Application.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

namespace {
TApplication theApplication;
}

TApplication* Application = &theApplication;

void TApplication::ProcessMessages() {
    // One pass of the dispatcher may leave work that became ready during the pass (a port
    // that turned readable while a posted event ran): go on until a pass finds nothing.
    // The bound keeps a line that never falls silent from holding the caller forever.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    for (int pass = 0; pass < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) {
    }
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
    if (terminated_)
        return 0;
    return QCoreApplication::exec();
}
