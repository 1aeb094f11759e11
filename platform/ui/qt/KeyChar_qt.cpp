/*
 * Turns a Qt key press into the character it types. The key and its modifiers fill a KeyStroke,
 * whose own KeyPressChar then gives the answer.
 */
#include "KeyChar_qt.h"

#include <kxr/KeyStroke.h>

#include <QKeyEvent>

namespace kxr::qt {

int KeyPressChar(const QKeyEvent& event) {
    KeyStroke stroke;
    const Qt::KeyboardModifiers mods = event.modifiers();
    stroke.ctrl = mods & Qt::ControlModifier;
    stroke.alt = mods & Qt::AltModifier;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        stroke.key = KeyStroke::Key::Enter;
        break;
    case Qt::Key_Escape:
        stroke.key = KeyStroke::Key::Escape;
        break;
    case Qt::Key_Backspace:
        stroke.key = KeyStroke::Key::Backspace;
        break;
    case Qt::Key_Tab:
        stroke.key = KeyStroke::Key::Tab;
        break;
    default: {
        // Qt names the printable keys by their (upper case) Latin-1 character.
        const int key = event.key();
        // Keys past Latin-1, such as the arrows and function keys, have codes from 0x100 up and
        // get no base character.
        stroke.base = key > 0 && key < 0x100 ? static_cast<char32_t>(key) : 0;
        const QString text = event.text();
        // Text of more than one UTF-16 unit counts as nothing typed.
        stroke.typed = text.size() == 1 ? text.at(0).unicode() : 0;
        break;
    }
    }
    return stroke.KeyPressChar();
}

} // namespace kxr::qt
