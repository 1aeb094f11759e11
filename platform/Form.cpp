#include "Form.h"

#include "Application.h"
#include "CodePage.h"
#include "HandlerGuard.h"
#include "KeyChar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    // Until the window manager tells us how thick its frame is, the client area takes the
    // whole outer size.
    resize(OuterWidth, OuterHeight);
    // Key preview has to see a key before the focused control does, so it listens at the
    // application and not at the window, which would only get what the control passes on.
    qApp->installEventFilter(this);
    frameWatch_.setInterval(20);
    connect(&frameWatch_, &QTimer::timeout, this, &TForm::WatchForFrame);
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdU16String(AnsiToUnicode(caption)));
}

std::string TForm::Caption() const {
    return UnicodeToAnsi(windowTitle().toStdU16String());
}

void TForm::DoCreate() {
    if (OnCreate)
        Guarded([this] { OnCreate(this); });
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !keyPreview_ || !OnKeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    // A key that the focused control leaves unused travels on to its parents; preview it only
    // where it is first delivered, which is the focused control or, with none, the form.
    QWidget* target = focusWidget();
    if (!target || !target->isVisible())
        target = this;
    if (widget != target)
        return false;
    const int c = KeyPressChar(*static_cast<QKeyEvent*>(event));
    if (c < 0)
        return false;
    char key = char(c);
    Guarded([&] { OnKeyPress(this, key); });
    return key == 0;
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // restored from the task bar: not a new showing
    if (!placed_) {
        FitOuterSize();
        CentreOnScreen();
        placed_ = true;
        if (!framed_)
            frameWatch_.start();
    }
    if (OnShow)
        Guarded([this] { OnShow(this); });
}

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Also during the search, which runs inside a message handler: like Escape, the request
    // is seen by whatever handles messages next, and the search's own box then closes at once.
    Application->Terminate();
}

void TForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    WatchForFrame();
}

void TForm::WatchForFrame() {
    // The frame is known only once the window manager has put one around the window, which
    // it tells in its own time; then the client area shrinks so that the outer size stays,
    // and the window is centred again. Without a window manager there is never a frame.
    if (!placed_ || framed_)
        return;
    if (windowHandle() && !windowHandle()->frameMargins().isNull()) {
        frameWatch_.stop();
        FitOuterSize();
        CentreOnScreen();
    } else if (frameWatch_.isActive() && ++frameChecks_ >= 50) {
        frameWatch_.stop();
    }
}

void TForm::FitOuterSize() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (!frame.isNull())
        framed_ = true;
    resize(OuterWidth - frame.left() - frame.right(), OuterHeight - frame.top() - frame.bottom());
}

void TForm::CentreOnScreen() {
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    const QRect area = where->availableGeometry();
    const QPoint outerTopLeft(area.x() + (area.width() - OuterWidth) / 2,
                              area.y() + (area.height() - OuterHeight) / 2);
    // Placed by its frame: the client area's own position shifts once the frame is known.
    if (windowHandle())
        windowHandle()->setFramePosition(outerTopLeft);
    else
        move(outerTopLeft);
}
