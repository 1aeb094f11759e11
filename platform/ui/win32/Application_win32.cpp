// The application object on Win32: the message loop, the quit request and the title. The quit
// request is the system's own (PostQuitMessage): every modal loop of the system (message boxes)
// ends when it takes one and posts it again for the loop below it, and our loops note it.
#include "ApplicationWindow_win32.h"
#include "HiddenWindow_win32.h"
#include "MessageLoop_win32.h"
#include "MessagePasses.h"
#include "SystemError_win32.h"
#include "WindowClasses_win32.h"

#include <kxr/Application.h>
#include <kxr/Form.h>

#include <windows.h>

namespace kxr {

namespace {

int mainLoops = 0;

// A thread has no message queue until it first asks for one; making it now keeps what worker
// threads post before the first loop runs.
void EnsureMessageQueue() {
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

void Dispatch(const MSG& message) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// Whether `time` (the system's millisecond clock, as a message's time reads it, which wraps
// after 49.7 days) comes after `than`.
bool Later(DWORD time, DWORD than) {
    return static_cast<LONG>(time - than) > 0;
}

// One pass of ProcessMessages: the messages that waited when it began, each taken off the queue
// once. The first one stamped after the pass began (its time; the clock it was stamped by may run
// a little ahead of this thread's) is the pass's last, so a pass that finds a message handles it.
// Then, for a dry queue, what the hidden windows held. A request to end is noted for the main loop.
bool HandleOnePass(bool& terminated) {
    const DWORD began = GetTickCount();
    bool any = false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (message.message == WM_QUIT)
            terminated = true;
        else
            Dispatch(message);
        if (Later(message.time, began))
            return true;
    }
    // News a worker sent while the user's input waited is due now that the queue is dry
    // (HiddenWindow_win32.h): a query's reply must not miss its pump.
    return win32::HiddenWindow::HandHeldOver() || any;
}

} // namespace

bool win32::MainLoopRunning() {
    return mainLoops > 0;
}

void TApplication::Initialize(int, char**) {
    EnsureMessageQueue();
    win32::WindowClasses::Ensure();
    win32::ApplicationWindow::Handle();
}

void TApplication::InitializeWithoutWindows(int, char**) {
    EnsureMessageQueue();
    // A program without windows writes to a console, in UTF-8 as on Linux: its texts hold
    // characters no ANSI code page has (the markers of control bytes). Without a console (its
    // output all to files) there is nothing to set.
    if (!SetConsoleOutputCP(CP_UTF8)) {
        const DWORD error = GetLastError();
        if (GetConsoleOutputCP() != 0)
            throw win32::SystemError("SetConsoleOutputCP for UTF-8 output", error);
    }
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    win32::ApplicationWindow::SetTitle(title);
}

void TApplication::ProcessMessages() {
    // A request to end taken here is seen by the main loop through the flag, and it ends.
    detail::HandlePasses([this] { return HandleOnePass(terminated_); });
}

void TApplication::HandleMessage() {
    // Returns at once when something came since the queue was last looked at; messages that
    // wait are then handled below.
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE))
        WaitMessage();
    ProcessMessages();
}

void TApplication::Terminate() {
    PostQuitMessage(0);
}

int TApplication::Run() {
    int exitCode = 0;
    if (mainForm_ && !terminated_) {
        win32::ApplicationWindow::ShowButton(true);
        mainForm_->Show();
    }
    ++mainLoops;
    MSG message;
    while (!terminated_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            win32::ThrowLastError("GetMessageW", "the main loop");
        if (got == 0) {
            terminated_ = true;
            exitCode = static_cast<int>(message.wParam);
            break;
        }
        Dispatch(message);
    }
    --mainLoops;
    DestroyForms();
    win32::ApplicationWindow::ShowButton(false);
    return exitCode;
}

} // namespace kxr
