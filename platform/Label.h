#pragma once

#include "Controls.h"

#include <QLabel>
#include <functional>
#include <string>

// A text label. Its caption is a byte string shown in the ANSI code page as plain text;
// with AutoSize (on by default) the label fits its text and keeps its left edge.
class TLabel : public QLabel {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TLabel* sender)>;

    explicit TLabel(QWidget* parent = nullptr);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    bool Visible() const { return !isHidden(); }
    void SetVisible(bool visible) { setVisible(visible); }

    void SetCursorShape(TCursor cursor);

    // A left-button click (press and release on the label); runs through Guarded.
    TNotifyEvent OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FitText();

    std::string caption_;
    bool autoSize_ = true;
    bool pressed_ = false;
};
