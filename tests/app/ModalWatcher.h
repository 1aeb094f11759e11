#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

// Answers the message boxes that a test opens: each one is recorded as it shows up and then
// dismissed with its first button, so a modal wait in the code under test comes back.
class ModalWatcher : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        int buttons;
        QRect frame;
    };

    ModalWatcher() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start();
    }

    const std::vector<Box>& Boxes() const { return boxes_; }
    // Runs with the box open, before it is dismissed.
    std::function<void(QMessageBox&)> whileOpen;

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes_.push_back({box->windowTitle(), box->text(), box->icon(),
                          static_cast<int>(box->buttons().size()), box->frameGeometry()});
        if (whileOpen)
            whileOpen(*box);
        box->buttons().front()->click();
    }

    QTimer timer_;
    std::vector<Box> boxes_;
};
