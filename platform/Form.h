#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

// The main window's frame: caption, an outer size of 889 x 476 (frame and caption bar
// included), centred on the screen when first shown, sizeable. With key preview on, the
// OnKeyPress handler sees every character key before the control that has the focus, and
// setting the key to 0 there keeps it from that control. The form is the program's window:
// closing it ends the program.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    static constexpr int OuterWidth = 889;
    static constexpr int OuterHeight = 476;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }

    std::function<void(QObject* sender)> OnCreate;
    std::function<void(QObject* sender)> OnShow;
    std::function<void(QObject* sender, char& key)> OnKeyPress;

protected:
    // Called by the derived window at the end of its constructor, once its controls exist.
    void DoCreate();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FitOuterSize();
    void CentreOnScreen();
    void WatchForFrame();

    bool keyPreview_ = false;
    bool placed_ = false;
    bool framed_ = false;
    QTimer frameWatch_;
    int frameChecks_ = 0;
};
