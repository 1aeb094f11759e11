#include "KeyChar_qt.h"
#include "NativeControl_qt.h"

#include <kxr/Edit.h>
#include <kxr/ErrorBox.h>
#include <kxr/WinControl.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

namespace kxr {

namespace {

// Whether a character goes into the box as text (not a control character).
bool Printable(char key) {
    return static_cast<unsigned char>(key) >= 0x20 && key != 0x7F;
}

// A one-line box. Characters typed faster than the box takes them (a burst from a scanner or a
// program that types) go in as one insertion once the keys that wait are handled: the line edit
// lays its whole line out again for every insertion, so a burst of n characters put in one by
// one costs n times the line, the square of its length. Every key still passes the key preview
// and the box's own handler, in order; anything else that reaches the box (another key, a
// click, a paint, the focus leaving) and the text the program reads see what was typed first.
class QtEdit : public QLineEdit {
public:
    QtEdit(QWidget* parent, TEdit& owner) : QLineEdit(parent), owner_(owner) {
        // No length limit: what the user types is sent as typed, however long.
        setMaxLength(std::numeric_limits<int>::max());
    }

    // What was typed and waits, into the box in one insertion (replacing the selection, as
    // typing does).
    void Flush() {
        if (pending_.isEmpty())
            return;
        const QString text = std::move(pending_);
        pending_.clear();
        insert(text);
    }

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: // asked before each key press
        case QEvent::InputMethodQuery:
            break;
        default:
            Flush();
            break;
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int c = qt::KeyPressChar(*event);
        const Qt::KeyboardModifiers mods = event->modifiers();
        if (c < 0 && (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) &&
            !event->text().isEmpty()) {
            // Alt with a character key types nothing into a box.
            event->accept();
            return;
        }
        char key = c < 0 ? 0 : char(c);
        if (c >= 0 && owner_.OnKeyPress) {
            Guarded([&] { owner_.OnKeyPress(&owner_, key); });
            if (key == 0) {
                event->accept();
                return;
            }
        }
        const bool typesText = c >= 0 && Printable(key) &&
                               !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typesText) {
            pending_ += key == char(c) ? event->text() : qt::FromAnsi(std::string(1, key));
            if (!flushQueued_) {
                flushQueued_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        flushQueued_ = false;
                        Flush();
                    },
                    Qt::QueuedConnection);
            }
            event->accept();
            return;
        }
        Flush();
        if (c < 0 || key == char(c)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // The handler typed a different character in place of the key.
        QKeyEvent replaced(QEvent::KeyPress, 0, event->modifiers(),
                           qt::FromAnsi(std::string(1, key)));
        QLineEdit::keyPressEvent(&replaced);
        event->setAccepted(replaced.isAccepted());
    }

private:
    TEdit& owner_;
    QString pending_;
    bool flushQueued_ = false;
};

QtEdit& EditOf(const TEdit& edit) {
    QtEdit& box = static_cast<QtEdit&>(*qt::WidgetOf(edit));
    box.Flush();
    return box;
}

} // namespace

TEdit::TEdit(TWinControl* parent)
    : TControl(parent,
               std::make_unique<detail::NativeControl>(new QtEdit(qt::ClientOf(parent), *this))) {
    SetTabStop(true);
}

TEdit::~TEdit() = default;

std::string TEdit::Text() const {
    return qt::ToAnsi(EditOf(*this).text());
}

void TEdit::SetText(const std::string& text) {
    EditOf(*this).setText(qt::FromAnsi(text));
}

} // namespace kxr
