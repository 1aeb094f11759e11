#pragma once

#include <deque>
#include <functional>
#include <windows.h>

namespace kxr::win32 {

// A message-only window of the thread that creates it: what a worker thread posts to it runs
// on that thread, and only while that thread retrieves messages - in the main loop, inside
// ProcessMessages, or in any modal loop (a message box, a menu), which dispatch window messages
// but drop thread messages. Messages from WM_APP upwards go to the handler.
//
// Those messages give way to the user. The system hands a thread its posted messages before
// its input and before a request to end the program (WM_QUIT), so a worker that always has
// news (a serial line that floods) would keep the keyboard, the mouse and Escape waiting for
// as long as it lasts. A message that comes while input or a request to end waits is held, and
// handed over once they have been served: from a timer, which the system hands out only when
// no input, painting or request to end waits, or from ProcessMessages once it has run the
// queue dry (HandHeldOver). Held messages keep their order, and one that comes while others
// are held waits behind them. Qt's loop serves its input and its serial port in turn, so this
// is the Win32 backend's alone.
class HiddenWindow {
public:
    using Handler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

    // A window that cannot be made throws ESystemError with the system's reason.
    explicit HiddenWindow(Handler handler);
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    HWND Handle() const { return window_; }
    // From any thread. False when the message could not be queued.
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) const;

    // Hands over what the hidden windows of the calling thread hold, for a loop that found no
    // message left; whether there was any.
    static bool HandHeldOver();

private:
    struct Held {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Whether the user's input or a request to end waits in the thread's queue.
    static bool UserWaits();
    void Take(UINT message, WPARAM wParam, LPARAM lParam);
    bool HandOver();

    Handler handler_;
    HWND window_ = nullptr;
    std::deque<Held> held_;
};

} // namespace kxr::win32
