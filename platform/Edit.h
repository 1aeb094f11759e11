#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

// A single-line edit box. OnKeyPress gets every character key (Enter as 13) with the key by
// reference: set it to 0 and the box neither inserts it nor acts on it.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

    std::string Text() const;
    void SetText(const std::string& text);

    std::function<void(QObject* sender, char& key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
