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

class QtEdit : public QLineEdit {
public:
    QtEdit(QWidget* parent, TEdit& owner) : QLineEdit(parent), owner_(owner) {
        // No length limit: what the user types is sent as typed, however long.
        setMaxLength(std::numeric_limits<int>::max());
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int c = qt::KeyPressChar(*event);
        const Qt::KeyboardModifiers mods = event->modifiers();
        if (c < 0 && (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) &&
            !event->text().isEmpty()) {
            // Alt with a character key types nothing into a box.
            event->accept();
            return;
        }
        if (c < 0 || !owner_.OnKeyPress) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        char key = char(c);
        Guarded([&] { owner_.OnKeyPress(&owner_, key); });
        if (key == 0) {
            event->accept();
            return;
        }
        if (key == char(c)) {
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
};

QLineEdit& EditOf(const TEdit& edit) {
    return static_cast<QLineEdit&>(*qt::WidgetOf(edit));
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
