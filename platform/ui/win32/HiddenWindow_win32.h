#pragma once

#include <functional>
#include <windows.h>

namespace kxr::win32 {

// A message-only window of the thread that creates it: what a worker thread posts to it runs
// on that thread, and only while that thread retrieves messages - in the main loop, inside
// ProcessMessages, or in any modal loop (a message box, a menu), which dispatch window messages
// but drop thread messages. Messages from WM_APP upwards go to the handler.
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

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Handler handler_;
    HWND window_ = nullptr;
};

} // namespace kxr::win32
