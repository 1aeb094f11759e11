/*
 * Runs stored actions and drives the thread's message handling through one hidden window. Schedule
 * keeps an action under a number and has Windows bring that number back as a posted message or a
 * timer tick. Procedure hands it to Run, which looks the action up. Flush posts a marker and lets
 * Pump handle messages until Procedure has counted it.
 */
#include "DriverWindow_win32.h"

#include "WindowClasses_win32.h"

#include <kxr/Application.h>

#include <algorithm>

namespace {
constexpr wchar_t ClassName[] = L"KxrTestDriver";
constexpr UINT RunMessage = WM_APP + 1;
constexpr UINT FlushMessage = WM_APP + 2;
} // namespace

DriverWindow& DriverWindow::Get() {
    static DriverWindow window;
    return window;
}

DriverWindow::DriverWindow() {
    WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = &DriverWindow::Procedure;
    windowClass.lpszClassName = ClassName;
    kxr::win32::RegisterWindowClass(windowClass, "the test driver's window");
    window_ = CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
}

UINT_PTR DriverWindow::Schedule(int ms, std::function<void()> action, bool repeat) {
    // Numbers go up and are not handed out again, so a late message for a cancelled entry cannot
    // start a newer action.
    const UINT_PTR id = next_++;
    entries_[id] = Entry{std::move(action), repeat};
    // A timer cannot be faster than USER_TIMER_MINIMUM, so a single action due at once is posted
    // instead. A repeating one with 0 ms gets that minimum period.
    if (ms <= 0 && !repeat)
        PostMessageW(window_, RunMessage, id, 0);
    else
        SetTimer(window_, id, static_cast<UINT>(ms > 0 ? ms : USER_TIMER_MINIMUM), nullptr);
    return id;
}

void DriverWindow::Cancel(UINT_PTR id) {
    KillTimer(window_, id);
    entries_.erase(id);
}

void DriverWindow::Run(UINT_PTR id) {
    const auto found = entries_.find(id);
    // Cancel cannot take back a message already in the queue, so a number without an entry is
    // normal here.
    if (found == entries_.end())
        return;
    if (found->second.repeat) {
        // A copy: the action may cancel itself.
        const std::function<void()> action = found->second.action;
        action();
        return;
    }
    // Timer and entry go before the action runs: if it opens a modal loop, another tick must not
    // start it again.
    KillTimer(window_, id);
    const std::function<void()> action = std::move(found->second.action);
    entries_.erase(found);
    action();
}

bool DriverWindow::Flush() {
    // Posted messages come out in order, so once the count reaches this mark, those posted earlier
    // have been taken. With 2 seen and mark 3, it waits for one more.
    const std::uint64_t mark = ++flushesPosted_;
    PostMessageW(window_, FlushMessage, 0, 0);
    return Pump([this, mark] { return flushesSeen_ >= mark; }, 3000);
}

bool DriverWindow::Pump(const std::function<bool()>& done, int limitMs) {
    const ULONGLONG start = GetTickCount64();
    while (!done()) {
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed >= static_cast<ULONGLONG>(limitMs))
            return false;
        kxr::Application->ProcessMessages();
        if (done())
            return true;
        // The last sleep is cut to the time left: with a limit of 100 and 98 elapsed, it is 2 ms,
        // not 5.
        const DWORD wait =
            static_cast<DWORD>(std::min<ULONGLONG>(5, static_cast<ULONGLONG>(limitMs) - elapsed));
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return true;
}

LRESULT CALLBACK DriverWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Not before the window exists: the messages of its creation come while Get() is still
    // making it.
    switch (message) {
    case WM_TIMER:
    case RunMessage:
        Get().Run(wParam);
        return 0;
    case FlushMessage:
        ++Get().flushesSeen_;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
