#include "Edit.h"

#include "CodePage.h"
#include "HandlerGuard.h"
#include "KeyChar.h"

#include <QKeyEvent>
#include <limits>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    // No length limit: what the user types is sent as typed, however long.
    setMaxLength(std::numeric_limits<int>::max());
}

std::string TEdit::Text() const {
    return UnicodeToAnsi(text().toStdU16String());
}

void TEdit::SetText(const std::string& text) {
    setText(QString::fromStdU16String(AnsiToUnicode(text)));
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    const int c = KeyPressChar(*event);
    if (c < 0 || !OnKeyPress) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    char key = char(c);
    Guarded([&] { OnKeyPress(this, key); });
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
                       QString::fromStdU16String(AnsiToUnicode(std::string(1, key))));
    QLineEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}
