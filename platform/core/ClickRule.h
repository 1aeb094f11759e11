#pragma once

namespace kxr::detail {

// A click, the same on every backend: a press of the left button on the control, then its
// release inside the control. A release elsewhere, or a press that the system ends (another
// window took the mouse), makes none; the other buttons do nothing. The second press of a double
// click is a press of its own on a button (a quick second click is a click) and none on a label.
// A backend tells the rule its mouse events and tells the control of the clicks it finds.
class ClickRule {
public:
    enum class SecondPress { Clicks, Ignored };
    explicit ClickRule(SecondPress second) : second_(second) {}

    // The left button went down on the control: a first press, or the second of a double click.
    void Pressed() { pressed_ = true; }
    void PressedAgain() { pressed_ = second_ == SecondPress::Clicks; }
    // The left button came up, inside the control or not: whether that is a click.
    bool Released(bool inside) {
        const bool click = pressed_ && inside;
        pressed_ = false;
        return click;
    }
    // The system ended the press (the mouse went to another window).
    void Ended() { pressed_ = false; }
    // Between a press and its end.
    bool Pressing() const { return pressed_; }

private:
    SecondPress second_;
    bool pressed_ = false;
};

} // namespace kxr::detail
