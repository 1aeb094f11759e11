#pragma once

#include <QFrame>

// A plain container with a single-line border and no bevel, as the key selector uses it.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);
};
