#include "KeyChar_qt.h"
#include "NativeControl_qt.h"
#include "TypedKeys.h"

#include <kxr/Edit.h>
#include <kxr/ErrorBox.h>
#include <kxr/WinControl.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

namespace kxr {

namespace {

using detail::BoxKey;
using detail::BoxKeyOf;

// A one-line box. What a key does, and the run of characters typed faster than the box takes
// them, are the rules of TypedKeys.h: the run goes in once the keys that wait are handled, or
// before anything else reaches the box (another key, a click, a paint, the focus leaving, the
// program reading its text). Every key still passes the key preview and the box's own handler,
// in order.
class QtEdit : public QLineEdit {
public:
    QtEdit(QWidget* parent, TEdit& owner) : QLineEdit(parent), owner_(owner) {
        // No length limit: what the user types is sent as typed, however long.
        setMaxLength(std::numeric_limits<int>::max());
    }

    // What was typed and waits, into the box in one insertion (replacing the selection, as
    // typing does).
    void Flush() {
        if (!typed_.Empty())
            insert(QString::fromStdU16String(typed_.Take()));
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
        char key = c < 0 ? 0 : char(c);
        if (c >= 0 && owner_.OnKeyPress) {
            Guarded([&] { owner_.OnKeyPress(&owner_, key); });
            if (key == 0) {
                event->accept();
                return;
            }
        }
        // The character typed: the handler's, or the key's own when the handlers got none.
        const QString text =
            c < 0 || key == char(c) ? event->text() : qt::FromAnsi(std::string(1, key));
        const char32_t typed = c >= 0             ? static_cast<unsigned char>(key)
                               : text.size() == 1 ? text.at(0).unicode()
                                                  : 0;
        const BoxKey does = BoxKeyOf(typed, mods & (Qt::ControlModifier | Qt::MetaModifier),
                                     mods & Qt::AltModifier, event->key() == Qt::Key_A);
        if (does == BoxKey::Nothing) {
            event->accept();
            return;
        }
        if (does == BoxKey::Text) {
            for (const QChar unit : text)
                typed_.Add(unit.unicode());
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
        if (does == BoxKey::SelectAll) {
            selectAll();
            event->accept();
            return;
        }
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
    detail::TypedRun typed_;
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
