#pragma once

#include <kxr/Controls.h>
#include <kxr/WinControl.h>

#include <string>

namespace kxr {

// A top-level window. Left, Top, Width and Height are its outer frame, caption bar included;
// with poScreenCenter it is centred on the screen when first shown. With key preview on,
// OnKeyPress sees every character key before the control that has the focus, and setting the
// key to 0 there keeps it from that control. The program has one window: closing a form, by its
// close box, the system's close key or Close, ends the program.
class TForm : public TWinControl {
public:
    TForm();
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }

    // Shows the window (placed by Position the first time) and runs OnShow.
    void Show();
    // Closes the window, as its close box does.
    void Close();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TKeyPressEvent OnKeyPress;

    // For the backend: a character key on its way to the focused control; false when the
    // preview swallowed it.
    bool PreviewKey(char& key);
    // For the backend: the window has been shown.
    void DoShow();
    // For the backend: the window was asked to close. It goes out of sight at once and the end
    // of the program is asked for, which whatever handles messages next notices (also a loop
    // that a handler runs, such as the device search's).
    void DoClose();

protected:
    // Runs OnCreate; a derived window calls it at the end of its constructor, once its
    // controls exist.
    void DoCreate();

private:
    std::string caption_;
    bool keyPreview_ = false;
    TPosition position_ = TPosition::poDesigned;
};

} // namespace kxr
