#include "KeyChar_qt.h"
#include "NativeControl_qt.h"

#include <kxr/Application.h>
#include <kxr/Form.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace kxr {

namespace {

// The window of a form. Its bounds are the outer frame: until the window manager tells how
// thick its frame is, the client area takes the whole outer size; once it does, the client
// area shrinks so that the outer size stays.
class QtForm : public QWidget {
public:
    explicit QtForm(TForm& owner) : QWidget(nullptr, Qt::Window), owner_(owner) {
        // Key preview has to see a key before the focused control does, so it listens at the
        // application and not at the window, which would only get what the control passes on.
        qApp->installEventFilter(this);
        // The application's title is what the desktop shows for the program's window.
        setWindowIconText(qt::FromAnsi(Application->Title()));
        frameWatch_.setInterval(20);
        connect(&frameWatch_, &QTimer::timeout, this, [this] { WatchForFrame(); });
    }

    QRect Outer() const { return placed_ ? frameGeometry() : outer_; }
    void SetOuter(const QRect& outer) {
        outer_ = outer;
        FitOuterSize();
        // Before the first showing the place is settled by Position, when it is shown. A
        // window's position is its frame's; moved through the widget, which shows it there
        // again when it is shown again (the native window's own position is not kept across a
        // hiding).
        if (placed_)
            move(outer.topLeft());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !owner_.KeyPreview() || !owner_.OnKeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != this)
            return false;
        // A key that the focused control leaves unused travels on to its parents; preview it
        // only where it is first delivered: the focused control or, with none, the form.
        QWidget* target = focusWidget();
        if (!target || !target->isVisible())
            target = this;
        if (widget != target)
            return false;
        const int c = qt::KeyPressChar(*static_cast<QKeyEvent*>(event));
        if (c < 0)
            return false;
        char key = char(c);
        return !owner_.PreviewKey(key);
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (event->spontaneous())
            return; // restored from the task bar: not a new showing
        if (!placed_) {
            FitOuterSize();
            Place();
            placed_ = true;
            if (!framed_)
                frameWatch_.start();
        }
        owner_.DoShow();
    }

    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        owner_.DoClose();
    }

    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        WatchForFrame();
    }

private:
    void WatchForFrame() {
        // The frame is known only once the window manager has put one around the window,
        // which it tells in its own time; without a window manager there is never one.
        if (!placed_ || framed_)
            return;
        if (windowHandle() && !windowHandle()->frameMargins().isNull()) {
            frameWatch_.stop();
            FitOuterSize();
            Place();
        } else if (frameWatch_.isActive() && ++frameChecks_ >= 50) {
            frameWatch_.stop();
        }
    }

    void FitOuterSize() {
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        if (!frame.isNull())
            framed_ = true;
        resize(outer_.width() - frame.left() - frame.right(),
               outer_.height() - frame.top() - frame.bottom());
    }

    void Place() {
        QPoint outerTopLeft = outer_.topLeft();
        if (owner_.Position() == TPosition::poScreenCenter) {
            const std::optional<QPoint> centred = qt::ScreenCentred(*this, outer_.size());
            if (!centred)
                return;
            outerTopLeft = *centred;
        }
        // Placed by its frame: the client area's own position shifts once the frame is known.
        if (windowHandle())
            windowHandle()->setFramePosition(outerTopLeft);
        else
            move(outerTopLeft);
    }

    TForm& owner_;
    QRect outer_;
    bool placed_ = false;
    bool framed_ = false;
    QTimer frameWatch_;
    int frameChecks_ = 0;
};

struct FormNative : detail::NativeControl {
    explicit FormNative(TForm& owner) : NativeControl(new QtForm(owner)) {}
    QtForm& Window() const { return static_cast<QtForm&>(*widget); }
    QRect Bounds() const override { return widget ? Window().Outer() : QRect(); }
    void SetBounds(const QRect& bounds) override {
        if (widget)
            Window().SetOuter(bounds);
    }
};

} // namespace

TForm::TForm() : TWinControl(nullptr, std::make_unique<FormNative>(*this)) {}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    qt::WidgetOf(*this)->setWindowTitle(qt::FromAnsi(caption));
}

void TForm::Show() {
    qt::WidgetOf(*this)->show();
}

void TForm::Close() {
    qt::WidgetOf(*this)->close();
}

} // namespace kxr
