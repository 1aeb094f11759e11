// The test driver of the Qt backend: QTest's events into the widgets behind the controls, and
// what those widgets show.
#include "NativeControl_qt.h"
#include "RichView_qt.h"
#include "UiDriver.h"

#include <kxr/Application.h>
#include <kxr/Form.h>
#include <kxr/RichEdit.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace kxr;

namespace {

QWidget* WidgetOf(const TControl& control) {
    return control.Native().widget;
}

// Where the mouse meets the control: a text view's viewport, otherwise the widget.
QWidget* SurfaceOf(const TControl& control) {
    return control.Native().Surface();
}

// The view of a rich edit, its scroll bars brought up to date with its text (which they follow
// when the view is next drawn).
qt::RichView& ViewOf(const TRichEdit& view) {
    auto& v = static_cast<qt::RichView&>(*WidgetOf(view));
    v.UpdateScrollRange();
    return v;
}

Qt::MouseButton ToQt(Button button) {
    switch (button) {
    case Button::Right:
        return Qt::RightButton;
    case Button::Middle:
        return Qt::MiddleButton;
    case Button::Left:
        break;
    }
    return Qt::LeftButton;
}

Qt::KeyboardModifiers ToQt(unsigned modifiers) {
    Qt::KeyboardModifiers mods;
    if (modifiers & Shift)
        mods |= Qt::ShiftModifier;
    if (modifiers & Ctrl)
        mods |= Qt::ControlModifier;
    if (modifiers & Alt)
        mods |= Qt::AltModifier;
    return mods;
}

TColor FromQColor(const QColor& c) {
    return Rgb(c.red(), c.green(), c.blue());
}

Rect FromQRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

class QtBoxWatcher : public BoxWatcher {
public:
    QtBoxWatcher() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != recorded_) {
            recorded_ = box;
            Record(box);
        }
        if (!dismissWhen || dismissWhen())
            box->buttons().front()->click();
    }

    void Record(QMessageBox* box) {
        ShownBox shown;
        shown.title = Utf8(box->windowTitle());
        shown.text = Utf8(box->text());
        shown.icon = box->icon() == QMessageBox::NoIcon     ? ShownBox::Icon::None
                     : box->icon() == QMessageBox::Critical ? ShownBox::Icon::Stop
                                                            : ShownBox::Icon::Other;
        shown.buttons = static_cast<int>(box->buttons().size());
        for (QAbstractButton* b : box->buttons())
            shown.picturesOnButtons = shown.picturesOnButtons || !b->icon().isNull();
        shown.frame = FromQRect(box->frameGeometry());
        boxes_.push_back(shown);
        if (whileOpen)
            whileOpen(boxes_.back());
    }

    QTimer timer_;
    // The box last recorded: one that stays up is recorded once.
    QPointer<QMessageBox> recorded_;
};

class QtSaveDialogWatcher : public SaveDialogWatcher {
public:
    explicit QtSaveDialogWatcher(std::string fileName) : fileName_(std::move(fileName)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

private:
    void Look() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == answered_)
            return;
        answered_ = dialog;
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        dialogs_.push_back({Utf8(dialog->windowTitle()), box ? Utf8(box->text()) : std::string()});
        if (fileName_.empty() || !box) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // The name put in the file name box over what the dialog suggests, as a paste would, then
        // the Save button clicked. Typed key by key, the names the completer offers would pop up
        // and select files as the folder's listing arrives; selectFile() would read a path in a
        // folder that does not exist against the folder the dialog happens to show: either
        // makes the answer depend on timing. A window of the offscreen platform never gets the
        // keyboard focus that Enter needs to reach the default button.
        box->setText(QString::fromUtf8(fileName_));
        const auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (save && save->isEnabled())
            QTest::mouseClick(save, Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    }

    std::string fileName_;
    QTimer timer_;
    // The dialog last answered: one that stays up (a name it refused) is answered once.
    QPointer<QFileDialog> answered_;
};

// A menu entry's caption as the user reads it: no mnemonic marker, no shortcut.
std::string MenuCaption(QString text) {
    text = text.left(text.indexOf(QLatin1Char('\t')));
    text.remove(QLatin1Char('&'));
    return Utf8(text);
}

class QtShowRecorder : public ShowRecorder, public QObject {
public:
    explicit QtShowRecorder(std::vector<TControl*> controls) : controls_(std::move(controls)) {
        for (TControl* c : controls_)
            WidgetOf(*c)->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            for (TControl* c : controls_) {
                if (WidgetOf(*c) == watched)
                    order_.push_back(c);
            }
        }
        return false;
    }

private:
    std::vector<TControl*> controls_;
};

// Paint events of the control's drawing surface, seen through an event filter.
class QtPaintCounter : public PaintCounter, public QObject {
public:
    explicit QtPaintCounter(TControl& control) : surface_(SurfaceOf(control)) {
        surface_->installEventFilter(this);
    }
    ~QtPaintCounter() override {
        if (surface_)
            surface_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    QPointer<QWidget> surface_;
};

class QtDriver : public UiDriver {
    struct Where {
        QWindow* window;
        QPoint point;
    };
    // A point of the control's client area as a point of its top-level window.
    static Where At(const TControl& control, Point at) {
        QWidget* surface = SurfaceOf(control);
        QWidget* top = surface->window();
        return {top->windowHandle(), surface->mapTo(top, QPoint(at.x, at.y))};
    }

public:
    using UiDriver::Click;

    // Mouse input goes in where the window system puts it, at the window, so that Qt routes it
    // as it would a real press: to the widget under the pointer, to an open menu first, with
    // the context menu that a right press asks for.
    void Click(TControl& control, Point at, Button button, unsigned modifiers) override {
        const Where w = At(control, at);
        QTest::mouseClick(w.window, ToQt(button), ToQt(modifiers), w.point);
    }

    void Drag(TControl& control, Point from, Point to, Button button) override {
        const Where a = At(control, from);
        const Where b = At(control, to);
        QTest::mousePress(a.window, ToQt(button), {}, a.point);
        QTest::mouseRelease(b.window, ToQt(button), {}, b.point);
    }

    void DoubleClick(TControl& control, Point at, Button button) override {
        // Press, release, a second press that is the double click, release.
        const Where w = At(control, at);
        QTest::mouseDClick(w.window, ToQt(button), {}, w.point);
    }

    void Type(TControl& control, const std::string& text, unsigned modifiers) override {
        QWidget* widget = WidgetOf(control);
        for (const char c : text)
            QTest::keyClick(widget, c, ToQt(modifiers));
        // Between a user's keys the program handles what each key left it to do.
        QCoreApplication::sendPostedEvents(widget, QEvent::MetaCall);
    }

    void TypeAhead(TControl& control, const std::string& text) override {
        QWidget* widget = WidgetOf(control);
        widget->setFocus();
        for (const char c : text) {
            auto key = Qt::Key(QChar(c).toUpper().unicode());
            Qt::KeyboardModifiers modifiers = Qt::NoModifier;
            if (c == '\r') {
                key = Qt::Key_Return;
            } else if (c == '\b') {
                key = Qt::Key_Backspace;
            } else if (c == '\x01') {
                key = Qt::Key_A;
                modifiers = Qt::ControlModifier;
            }
            const QString typed = QString(QChar(c));
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(widget, new QKeyEvent(type, key, modifiers, typed));
        }
    }

    void Paste(TControl& control, const std::string& text) override {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        QTest::keyClick(WidgetOf(control), Qt::Key_V, Qt::ControlModifier);
    }

    std::u16string ClipboardText() override {
        return QGuiApplication::clipboard()->text().toStdU16String();
    }

    void Key(TControl& control, NamedKey key, unsigned modifiers) override {
        Qt::Key code = Qt::Key_Return;
        switch (key) {
        case NamedKey::Enter:
            code = Qt::Key_Return;
            break;
        case NamedKey::KeypadEnter:
            code = Qt::Key_Enter;
            break;
        case NamedKey::Escape:
            code = Qt::Key_Escape;
            break;
        case NamedKey::Backspace:
            code = Qt::Key_Backspace;
            break;
        }
        QTest::keyClick(WidgetOf(control), code, ToQt(modifiers));
    }

    bool PumpUntil(const std::function<bool()>& done, int limitMs) override {
        QElapsedTimer since;
        since.start();
        // Wakes the wait below at least every 5 ms, for conditions that other threads change.
        QTimer tick;
        tick.start(5);
        while (!done()) {
            if (since.elapsed() >= limitMs)
                return false;
            // Sleeps until an event comes.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    void PumpFor(int ms) override {
        QElapsedTimer since;
        since.start();
        // The one wake-up that nothing else would bring: the end (set again after every
        // wake-up, for what is left, as a timer may also come a little early).
        QTimer end;
        end.setSingleShot(true);
        end.setTimerType(Qt::PreciseTimer);
        for (qint64 left = ms; left > 0; left = ms - since.elapsed()) {
            end.start(static_cast<int>(left));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    void After(int ms, std::function<void()> action) override {
        QTimer::singleShot(ms, QCoreApplication::instance(), std::move(action));
    }

    void EndLoopAfter(int ms) override {
        QTimer::singleShot(ms, QCoreApplication::instance(), [] { QCoreApplication::exit(99); });
    }

    void ResetApplication() override {
        Application->ProcessMessages();
        if (Application->Terminated()) {
            // Qt keeps the request too, and every modal loop would end at once: a main loop
            // that ends as it starts forgets it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                Qt::QueuedConnection);
            QCoreApplication::exec();
        }
        Application->SetTerminated(false);
    }

    std::unique_ptr<BoxWatcher> WatchBoxes() override { return std::make_unique<QtBoxWatcher>(); }

    std::unique_ptr<ShowRecorder> RecordShows(std::vector<TControl*> controls) override {
        return std::make_unique<QtShowRecorder>(std::move(controls));
    }

    std::unique_ptr<PaintCounter> CountPaints(TControl& control) override {
        return std::make_unique<QtPaintCounter>(control);
    }

    bool MenuIsOpen() override { return QApplication::activePopupWidget() != nullptr; }

    ShownMenu ChooseFromMenu(TControl& control, Point at, const std::string& caption) override {
        ShownMenu shown;
        Click(control, at, Button::Right, NoModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return shown;
        QAction* wanted = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            shown.entries.push_back(MenuCaption(action->text()));
            if (shown.entries.back() == caption && action->isEnabled())
                wanted = action;
        }
        if (!wanted) {
            menu->close();
            return shown;
        }
        // Pointed at, pressed and released, where the window system puts a click: at the menu's
        // window.
        const QPoint point = menu->actionGeometry(wanted).center();
        QTest::mouseMove(menu->windowHandle(), point);
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, point);
        shown.chosen = true;
        return shown;
    }

    std::unique_ptr<SaveDialogWatcher> AnswerSaveDialogs(std::string fileName) override {
        return std::make_unique<QtSaveDialogWatcher>(std::move(fileName));
    }

    std::u16string ShownCaption(const TControl& control) override {
        const QWidget* w = WidgetOf(control);
        if (const auto* label = qobject_cast<const QLabel*>(w))
            return label->text().toStdU16String();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            return button->text().toStdU16String();
        if (const auto* edit = qobject_cast<const QLineEdit*>(w))
            return edit->text().toStdU16String();
        return {};
    }

    std::u16string ShownText(const TRichEdit& view) override {
        return ViewOf(view).Text().toStdU16String();
    }

    std::vector<TColor> ShownColours(const TRichEdit& view) override {
        // The colour each character is drawn in, line breaks left out.
        const qt::RichView& v = ViewOf(view);
        std::vector<TColor> colours;
        for (int i = 0; i < v.Length(); ++i)
            if (v.Text()[i] != QLatin1Char('\n'))
                colours.push_back(FromQColor(v.ColourAt(i)));
        return colours;
    }

    Rect CharacterRect(const TRichEdit& view, int line, int column) override {
        return FromQRect(ViewOf(view).CellOf(line, column).toRect());
    }

    int ScrollOffset(const TRichEdit& view) override {
        return ViewOf(view).verticalScrollBar()->value();
    }

    int TextHeight(const TRichEdit& view) override { return ViewOf(view).ContentHeight(); }

    bool ShowsScrollBars(const TRichEdit& view) override {
        const qt::RichView& v = ViewOf(view);
        return v.verticalScrollBar()->isVisible() || v.horizontalScrollBar()->isVisible();
    }

    Rect ClientRect(const TControl& control) override {
        return FromQRect(SurfaceOf(control)->rect());
    }

    bool IsShown(const TControl& control) override { return WidgetOf(control)->isVisible(); }

    bool TabReaches(const TControl& control) override {
        return (WidgetOf(control)->focusPolicy() & Qt::TabFocus) != 0;
    }

    TCursor ShownCursor(const TControl& control) override {
        return SurfaceOf(control)->cursor().shape() == Qt::PointingHandCursor ? TCursor::crHandPoint
                                                                              : TCursor::crDefault;
    }

    ShownFont FontOf(const TControl& control) override {
        const QFontInfo info(WidgetOf(control)->font());
        return {Utf8(info.family()), info.pixelSize(), info.fixedPitch()};
    }

    bool FontHasGlyphs(const TControl& control, const std::u16string& text) override {
        // The font that is actually drawn with, not the one asked for.
        const QRawFont raw = QRawFont::fromFont(WidgetOf(control)->font());
        for (const char16_t c : text) {
            if (!raw.supportsCharacter(QChar(c)))
                return false;
        }
        return true;
    }

    int TextWidth(const TControl& control, const std::u16string& text) override {
        return WidgetOf(control)->fontMetrics().horizontalAdvance(QString::fromStdU16String(text));
    }

    TColor SystemColour(TColor colour) override { return FromQColor(qt::ToQColor(colour)); }

    TColor TextColour(const TControl& control) override {
        const QWidget* w = WidgetOf(control);
        QPalette::ColorRole role = w->foregroundRole();
        if (dynamic_cast<const qt::RichView*>(w))
            role = QPalette::Text;
        else if (qobject_cast<const QAbstractButton*>(w))
            role = QPalette::ButtonText;
        return FromQColor(w->palette().color(role));
    }

    TColor BackgroundColour(const TControl& control) override {
        const QWidget* w = WidgetOf(control);
        return FromQColor(w->palette().color(w->backgroundRole()));
    }

    bool ShownDown(const TControl& button) override {
        const auto* b = qobject_cast<const QAbstractButton*>(WidgetOf(button));
        return b && b->isChecked();
    }

    Rect FrameOnScreen(const TForm& form) override {
        return FromQRect(WidgetOf(form)->frameGeometry());
    }

    Rect Screen() override { return FromQRect(PrimaryScreen().geometry()); }

    int ScreenDpi() override {
        return qRound(PrimaryScreen().logicalDotsPerInch() * PrimaryScreen().devicePixelRatio());
    }

    void ResizeWindow(TForm& form, int width, int height) override {
        WidgetOf(form)->resize(width, height);
    }

    void PressCloseBox(TForm& form) override {
        // What the window system's request to close comes as, to the form's window.
        QCloseEvent request;
        QCoreApplication::sendEvent(WidgetOf(form)->windowHandle(), &request);
    }

    std::string WindowCaption(const TForm& form) override {
        return Utf8(WidgetOf(form)->windowTitle());
    }

    std::string TaskBarName(const TForm& form) override {
        return Utf8(WidgetOf(form)->windowIconText());
    }

private:
    static const QScreen& PrimaryScreen() { return *QGuiApplication::primaryScreen(); }
};

} // namespace

UiDriver& UiDriver::Get() {
    static QtDriver driver;
    return driver;
}
