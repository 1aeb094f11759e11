#include "KeyChar_qt.h"

#include "NativeControl_qt.h"

#include <QKeyEvent>

namespace kxr::qt {

int KeyPressChar(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    const QString text = event.text();
    if (text.size() != 1)
        return -1;
    const std::string byte = ToAnsi(text);
    return byte.size() == 1 ? static_cast<unsigned char>(byte[0]) : -1;
}

} // namespace kxr::qt
